#include "platform/crypto/background_rsa_key.h"

#include <gtest/gtest.h>

#include <atomic>

namespace orx::crypto {
namespace {

// The smallest size the generator accepts keeps these runs short.
constexpr int kBits = 1024;

TEST(GenerateRsaKeyTest, SetStopFlagAbandonsTheSearchWithItsOwnError) {
  std::atomic<bool> stop{true};
  auto key = GenerateRsaKey(2048, &stop);
  ASSERT_FALSE(key.has_value());
  EXPECT_EQ(key.error().message(), kGenerationStopped);
}

TEST(BackgroundRsaKeyTest, TakeHandsOutOneKeyOnce) {
  for (int workers : {1, 2}) {
    SCOPED_TRACE(workers);
    BackgroundRsaKey pending(kBits, workers);
    auto key = pending.Take();
    ASSERT_TRUE(key.has_value()) << key.error().message();
    EXPECT_EQ(key->Bits(), kBits);
    auto again = pending.Take();
    EXPECT_FALSE(again.has_value());
  }
}

TEST(BackgroundRsaKeyTest, KeysOfSeparateRunsDiffer) {
  BackgroundRsaKey a(kBits, 2), b(kBits, 2);
  auto ka = a.Take(), kb = b.Take();
  ASSERT_TRUE(ka && kb);
  EXPECT_NE(ka->Public()->Pkcs1Der().value(), kb->Public()->Pkcs1Der().value());
}

TEST(BackgroundRsaKeyTest, StoppedGenerationHandsOutNothing) {
  // 4096 bits takes long enough that the workers are certainly still searching when stopped, so
  // they end through the abort rather than by finishing.
  BackgroundRsaKey pending(4096, 2);
  pending.Stop();
  auto key = pending.Take();
  EXPECT_FALSE(key.has_value());
}

TEST(BackgroundRsaKeyTest, FailureOfEveryWorkerIsReported) {
  BackgroundRsaKey pending(512, 2);
  auto key = pending.Take();
  ASSERT_FALSE(key.has_value());
  EXPECT_EQ(key.error().message(), "generate RSA key: 512 bits is too small");
}

}  // namespace
}  // namespace orx::crypto
