// An RSA key made on worker threads while the caller does other work. With more than one
// worker, each searches for its own primes independently and the first key finished is kept:
// the search time varies widely, so the fastest of two is usually well below the typical one.
// The others are stopped and their keys, if any, freed unseen.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/crypto/rsa_key.h"
#include "platform/errors/error.h"

namespace orx::crypto {

class BackgroundRsaKey {
 public:
  // Starts `workers` (at least one) generations of a `bits`-bit key.
  BackgroundRsaKey(int bits, int workers);
  BackgroundRsaKey(const BackgroundRsaKey&) = delete;
  BackgroundRsaKey& operator=(const BackgroundRsaKey&) = delete;
  // Stops whatever still runs.
  ~BackgroundRsaKey();

  // Waits for the first finished key and stops the other workers. The key is handed out once:
  // later calls, and calls after Stop, fail. Fails with the last worker's error when every
  // worker failed.
  errors::Result<PrivateKey> Take();
  // Abandons the generation: every worker ends at its next step of the prime search, which
  // takes well under a millisecond, and this returns once they have.
  void Stop();

 private:
  void Work(int bits);
  void StopAndJoin();

  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::condition_variable done_;
  std::optional<PrivateKey> key_;            // guarded by mu_
  std::optional<errors::Error> last_error_;  // guarded by mu_
  int running_ = 0;                          // guarded by mu_
  bool taken_ = false;                       // guarded by mu_
  std::vector<std::thread> workers_;
};

}  // namespace orx::crypto
