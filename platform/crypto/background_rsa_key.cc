#include "platform/crypto/background_rsa_key.h"

#include <algorithm>
#include <string>

namespace orx::crypto {

BackgroundRsaKey::BackgroundRsaKey(int bits, int workers) {
  workers = std::max(workers, 1);
  running_ = workers;
  workers_.reserve(static_cast<std::size_t>(workers));
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this, bits] { Work(bits); });
}

BackgroundRsaKey::~BackgroundRsaKey() { StopAndJoin(); }

void BackgroundRsaKey::Work(int bits) {
  auto key = GenerateRsaKey(bits, &stop_);
  std::lock_guard lock(mu_);
  --running_;
  if (key && !key_) {
    key_ = std::move(*key);
    // The race is won: the other searches are wasted work from here on.
    stop_ = true;
  } else if (!key) {
    last_error_ = key.error();
  }
  done_.notify_all();
}

errors::Result<PrivateKey> BackgroundRsaKey::Take() {
  std::optional<PrivateKey> key;
  std::optional<errors::Error> error;
  {
    std::unique_lock lock(mu_);
    if (taken_) return errors::Fail("generate RSA key: the key was already taken or abandoned");
    done_.wait(lock, [this] { return key_.has_value() || running_ == 0; });
    taken_ = true;
    key.swap(key_);
    error = last_error_;
  }
  StopAndJoin();
  if (key) return std::move(*key);
  return errors::Fail(error.value_or(errors::Error("generate RSA key: no worker")));
}

void BackgroundRsaKey::Stop() {
  {
    std::lock_guard lock(mu_);
    taken_ = true;
    key_.reset();
  }
  StopAndJoin();
}

void BackgroundRsaKey::StopAndJoin() {
  stop_ = true;
  for (auto& t : workers_) {
    if (t.joinable()) t.join();
  }
  // A worker that finished after the flag was set may still have stored its key.
  std::lock_guard lock(mu_);
  if (taken_) key_.reset();
}

}  // namespace orx::crypto
