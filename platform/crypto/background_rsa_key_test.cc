/*
 * Exercises the generator's stop flag and the rules for handing over a background key, using real
 * generations, then the rounding of the time line. Generation times differ from run to run, so
 * they are compared only with zero.
 */
#include "platform/crypto/background_rsa_key.h"

#include <gtest/gtest.h>

#include <atomic>

namespace orx::crypto {
namespace {

// The smallest size the generator accepts keeps these runs short.
constexpr int kBits = 1024;

TEST(GenerateRsaKeyTest, SetStopFlagAbandonsTheSearchWithItsOwnError) {
  // The flag is set before the call, so the outcome does not depend on timing.
  std::atomic<bool> stop{true};
  auto key = GenerateRsaKey(2048, &stop);
  ASSERT_FALSE(key.has_value());
  EXPECT_EQ(key.error().message(), kGenerationStopped);
}

TEST(BackgroundRsaKeyTest, TakeHandsOutOneKeyOnceWithItsTime) {
  BackgroundRsaKey pending(kBits);
  // Zero even if the worker has already finished, because Take is what publishes the time.
  EXPECT_EQ(pending.generation_time().count(), 0);
  auto key = pending.Take();
  ASSERT_TRUE(key.has_value()) << key.error().message();
  EXPECT_EQ(key->Bits(), kBits);
  EXPECT_GT(pending.generation_time().count(), 0);
  auto again = pending.Take();
  EXPECT_FALSE(again.has_value());
}

TEST(BackgroundRsaKeyTest, KeysOfSeparateRunsDiffer) {
  // Both workers run at once, so this also covers generations that overlap.
  BackgroundRsaKey a(kBits), b(kBits);
  auto ka = a.Take(), kb = b.Take();
  ASSERT_TRUE(ka && kb);
  EXPECT_NE(ka->Public()->Pkcs1Der().value(), kb->Public()->Pkcs1Der().value());
}

TEST(BackgroundRsaKeyTest, StoppedGenerationHandsOutNothing) {
  // 4096 bits takes long enough that the worker is certainly still searching when stopped, so it
  // ends through the abort rather than by finishing.
  BackgroundRsaKey pending(4096);
  // Stop joins the worker and marks the key as taken, so the Take below fails without waiting.
  pending.Stop();
  auto key = pending.Take();
  EXPECT_FALSE(key.has_value());
}

TEST(BackgroundRsaKeyTest, TheGeneratorsFailureIsReported) {
  // The constructor accepts any size; the refusal happens on the worker and surfaces only through
  // Take, which then leaves the time at zero.
  BackgroundRsaKey pending(512);
  auto key = pending.Take();
  ASSERT_FALSE(key.has_value());
  EXPECT_EQ(key.error().message(), "generate RSA key: 512 bits is too small");
  EXPECT_EQ(pending.generation_time().count(), 0);
}

TEST(KeyTimeLineTest, RoundsToWholeMilliseconds) {
  using std::chrono::microseconds;
  EXPECT_EQ(KeyTimeLine(microseconds(142'499)), "key pair generated in 142 ms");
  EXPECT_EQ(KeyTimeLine(microseconds(142'500)), "key pair generated in 143 ms");
  EXPECT_EQ(KeyTimeLine(microseconds(0)), "key pair generated in 0 ms");
}

}  // namespace
}  // namespace orx::crypto
