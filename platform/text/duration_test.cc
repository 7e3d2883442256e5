/*
 * Checks which texts parse and to what count, the exact message for refused ones, and that
 * formatted durations read back unchanged.
 */
#include "platform/text/duration.h"

#include <gtest/gtest.h>

namespace orx::text {
namespace {

using std::chrono::nanoseconds;

TEST(Duration, ParsesTheTimeoutForms) {
  // "1.1s" has no exact binary form, so the final rounding covers any error left in the product.
  const struct {
    const char* text;
    std::int64_t nanos;
  } cases[] = {
      {"0", 0},
      {"5s", 5'000'000'000},
      {"300ms", 300'000'000},
      {"1.5s", 1'500'000'000},
      {"1.1s", 1'100'000'000},
      {".5m", 30'000'000'000},
      {"1h30m", 5'400'000'000'000},
      {"2m3s4ms", 123'004'000'000},
      {"-2s", -2'000'000'000},
      {"+7ns", 7},
      {"3us", 3'000},
      {"3\xC2\xB5s", 3'000},
      // Parts of a nanosecond round half away from zero.
      {"0.5ns", 1},
      {"1.4ns", 1},
      {"2.5ns", 3},
      {"-0.5ns", -1},
  };
  for (const auto& c : cases) {
    auto d = ParseDuration(c.text);
    // Must stop the test on failure, since the next line reads the value.
    ASSERT_TRUE(d.has_value()) << c.text << ": " << d.error().message();
    EXPECT_EQ(d->count(), c.nanos) << c.text;
  }
}

TEST(Duration, RefusesWhatIsNotADuration) {
  // These fail at different steps: "-" is empty after its sign, "5" lacks a unit, "1.s." leaves a
  // lone point after a valid part, and "9999999999h" is about 3.6e22 nanoseconds, beyond an
  // int64_t.
  for (const char* text : {"", "-", "5", "s", "1.s.", "1x", "1 s", "5s ", "1e3s", "9999999999h", "--1s"}) {
    auto d = ParseDuration(text);
    ASSERT_FALSE(d.has_value()) << text;
    EXPECT_EQ(d.error().message(), std::string("invalid duration \"") + text + "\"");
  }
}

TEST(Duration, FormatsWhatItParsesBack) {
  for (std::int64_t nanos : {0LL, 5'000'000'000LL, 90'000'000'000LL, 1'500'000'000LL, 7LL, -2'000'000'000LL}) {
    const std::string text = FormatDuration(nanoseconds(nanos));
    auto back = ParseDuration(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(back->count(), nanos) << text;
  }
  // The round trip would also accept "90s", so the spelling is checked separately.
  EXPECT_EQ(FormatDuration(nanoseconds(90'000'000'000)), "1m30s");
  EXPECT_EQ(FormatDuration(nanoseconds(1'500'000'000)), "1500ms");
}

}  // namespace
}  // namespace orx::text
