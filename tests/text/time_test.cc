/*
 * Fixes the text forms of durations and RFC 3339 times with literal examples: formatting,
 * rounding, parsing and refusal. The tests are independent of each other, except that the last one
 * changes the process-wide TZ variable and removes it again at its end.
 */
#include "platform/text/time.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orx::text {
namespace {

using namespace std::chrono;

TEST(DurationTest, WholeSecondForms) {
  EXPECT_EQ(FormatSeconds(299), "4m59s");
  EXPECT_EQ(FormatSeconds(59), "59s");
  EXPECT_EQ(FormatSeconds(3600), "1h0m0s");
  EXPECT_EQ(FormatSeconds(0), "0s");
  EXPECT_EQ(FormatSeconds(-5), "-5s");
  // 3661 is 3600 + 60 + 1; the sign stands once in front, not at each unit.
  EXPECT_EQ(FormatSeconds(-3661), "-1h1m1s");
  // 90061 is 25 * 3600 + 61: hours run past 24, as there is no unit for days.
  EXPECT_EQ(FormatSeconds(90061), "25h1m1s");
}

TEST(DurationTest, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(RoundToSeconds(milliseconds(298'500)), 299);
  EXPECT_EQ(RoundToSeconds(milliseconds(298'499)), 298);
  // A half goes away from zero on both sides, so -4.5 s gives -5, while one millisecond less gives
  // -4.
  EXPECT_EQ(RoundToSeconds(milliseconds(-4'500)), -5);
  EXPECT_EQ(RoundToSeconds(milliseconds(-4'499)), -4);
}

TEST(RFC3339Test, ParsesZonesAndFractions) {
  // The base is in UTC, so 14:05:09 at +01:00 must parse to this same instant.
  auto base = sys_days(2025y / January / 31) + 13h + 5min + 9s;
  auto t = ParseRFC3339("2025-01-31T14:05:09+01:00");
  ASSERT_TRUE(t.has_value()) << t.error().message();
  EXPECT_EQ(*t, base);
  t = ParseRFC3339("2025-01-31T13:05:09.25Z");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(*t, base + 250ms);
}

TEST(RFC3339Test, RejectsWhatIsNotADateAndTime) {
  // In order: no time, no zone, a day February lacks, a space for the T, hour 24, trailing text,
  // an offset without its colon, and nothing at all.
  for (const char* bad : {"2025-01-31", "2025-01-31T13:05:09", "2025-02-30T00:00:00Z", "2025-01-31 13:05:09Z",
                          "2025-01-31T24:00:00Z", "2025-01-31T13:05:09Zjunk", "2025-01-31T13:05:09+0100", ""}) {
    EXPECT_FALSE(ParseRFC3339(bad).has_value()) << bad;
  }
}

TEST(RFC3339Test, FormatsLocalAndUtc) {
  // The 900 ms are cut off, not rounded: the seconds stay 09 in each result below.
  auto t = sys_days(2025y / January / 31) + 13h + 5min + 9s + 900ms;
  EXPECT_EQ(FormatRFC3339UTC(t), "2025-01-31T13:05:09Z");
  setenv("TZ", "Europe/Paris", 1);
  // tzset makes the C library take up the changed TZ.
  tzset();
  EXPECT_EQ(FormatRFC3339Local(t), "2025-01-31T14:05:09+01:00");
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(FormatRFC3339Local(t), "2025-01-31T13:05:09Z");
  setenv("TZ", "America/St_Johns", 1);
  tzset();
  // 13:05:09 less 3:30 is 09:35:09, which covers a negative offset that is not a whole hour.
  EXPECT_EQ(FormatRFC3339Local(t), "2025-01-31T09:35:09-03:30");
  unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace orx::text
