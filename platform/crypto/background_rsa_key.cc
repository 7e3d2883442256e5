/*
 * Runs one key generation on a thread and passes the result over by joining it. Take and Stop both
 * join before they touch the result, so it needs no lock, but the two must not be called at the
 * same time.
 */
#include "platform/crypto/background_rsa_key.h"

#include <fmt/format.h>

#include "platform/crypto/openssl_setup.h"

namespace orx::crypto {

BackgroundRsaKey::BackgroundRsaKey(int bits, Generator generate) {
  SetUpOpenSsl();
  // The worker keeps a pointer to this object, which therefore must stay in place until the join.
  worker_ = std::thread([this, bits, generate] {
    auto start = std::chrono::steady_clock::now();
    result_ = generate(bits, &stop_);
    worker_time_ = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  });
}

BackgroundRsaKey::~BackgroundRsaKey() { Stop(); }

void BackgroundRsaKey::Join() {
  if (worker_.joinable()) worker_.join();
}

errors::Result<PrivateKey> BackgroundRsaKey::Take() {
  if (taken_) return errors::Fail("generate RSA key: the key was already taken or abandoned");
  taken_ = true;
  Join();
  if (!result_) return errors::Fail("generate RSA key: no worker");
  errors::Result<PrivateKey> result = std::move(*result_);
  result_.reset();
  if (result) generation_time_ = worker_time_;
  return result;
}

void BackgroundRsaKey::Stop() {
  taken_ = true;
  // Set before joining; otherwise Join would wait for the whole search.
  stop_ = true;
  Join();
  // A key finished just before the flag was set is freed unseen.
  result_.reset();
}

std::string KeyTimeLine(std::chrono::microseconds took) {
  // Adding 500 rounds halves up: 142,500 gives 143,000 / 1000 = 143, while 142,499 gives 142.
  return fmt::format("key pair generated in {} ms", (took.count() + 500) / 1000);
}

}  // namespace orx::crypto
