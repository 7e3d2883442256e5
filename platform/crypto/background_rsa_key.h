// An RSA key made on a worker thread while the caller does other work. Racing several
// independent generations was measured slower on a loaded machine than one, so there is one. The
// generator is a parameter, so that a faster one can be handed in.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/crypto/rsa_key.h"
#include "platform/errors/error.h"

namespace orx::crypto {

class BackgroundRsaKey {
 public:
  // Makes a key of `bits` bits; the generator must end soon after `*stop` is set.
  using Generator = errors::Result<PrivateKey> (*)(int bits, const std::atomic<bool>* stop);

  // Sets up OpenSSL on the calling thread (SetUpOpenSsl), so that the worker never waits for the
  // dynamic loader, then starts the worker.
  explicit BackgroundRsaKey(int bits, Generator generate = GenerateRsaKey);
  BackgroundRsaKey(const BackgroundRsaKey&) = delete;
  BackgroundRsaKey& operator=(const BackgroundRsaKey&) = delete;
  // Stops whatever still runs.
  ~BackgroundRsaKey();

  // Waits for the key. It is handed out once: later calls, and calls after Stop, fail.
  errors::Result<PrivateKey> Take();
  // Abandons the generation: the worker ends at its next step of the prime search, which takes
  // well under a millisecond, and this returns once it has.
  void Stop();
  // How long the worker took to make the key that Take handed out; zero before.
  std::chrono::microseconds generation_time() const { return generation_time_; }

 private:
  void Join();

  std::atomic<bool> stop_{false};
  bool taken_ = false;
  // Written by the worker, read only after it was joined.
  std::optional<errors::Result<PrivateKey>> result_;
  std::chrono::microseconds worker_time_{0};
  std::chrono::microseconds generation_time_{0};
  std::thread worker_;
};

// "key pair generated in 143 ms", rounded to whole milliseconds: the program's timing trace and the
// benchmark's bare key process write the same line.
std::string KeyTimeLine(std::chrono::microseconds took);

}  // namespace orx::crypto
