/*
 * Checks printing, rounding and parsing of times against fixed expected values. The tables hold
 * the edges: both ends of the four-digit years, moments before 1970, exact halves on either side
 * of zero, and malformed texts. The last test changes the process-wide TZ variable, which the
 * other tests do not depend on, as they print and compare in UTC only.
 */
#include "platform/text/time.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orx::text {
namespace {

using namespace std::chrono;

// 90061 is 25 * 3600 + 61, which shows that hours run past 24 instead of turning into days.
TEST(DurationTest, WholeSecondForms) {
  EXPECT_EQ(FormatSeconds(299), "4m59s");
  EXPECT_EQ(FormatSeconds(59), "59s");
  EXPECT_EQ(FormatSeconds(3600), "1h0m0s");
  EXPECT_EQ(FormatSeconds(0), "0s");
  EXPECT_EQ(FormatSeconds(-5), "-5s");
  EXPECT_EQ(FormatSeconds(-3661), "-1h1m1s");
  EXPECT_EQ(FormatSeconds(90061), "25h1m1s");
}

// Each pair sits on the half and one millisecond short of it, once per sign, so a rounding that
// always went up would fail on -4.5 s.
TEST(DurationTest, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(RoundToSeconds(milliseconds(298'500)), 299);
  EXPECT_EQ(RoundToSeconds(milliseconds(298'499)), 298);
  EXPECT_EQ(RoundToSeconds(milliseconds(-4'500)), -5);
  EXPECT_EQ(RoundToSeconds(milliseconds(-4'499)), -4);
}

TEST(RFC3339Test, ParsesZonesAndFractions) {
  // The expected moment is in UTC, an hour before the +01:00 clock time parsed next.
  auto base = sys_days(2025y / January / 31) + 13h + 5min + 9s;
  auto t = ParseRFC3339("2025-01-31T14:05:09+01:00");
  ASSERT_TRUE(t.has_value()) << t.error().message();
  EXPECT_EQ(*t, base);
  t = ParseRFC3339("2025-01-31T13:05:09.25Z");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(*t, base + 250ms);
}

// Every four-digit year, also where a single count of nanoseconds would end (1677 and 2262).
TEST(RFC3339Test, EveryFourDigitYearReadsAndPrintsAsItself) {
  struct Case {
    const char* text;
    const char* utc;
    std::int64_t unix_seconds;
    std::int32_t nanos;
  } cases[] = {
      {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z", -62135596800, 0},
      {"9999-12-31T23:59:59.999999999Z", "9999-12-31T23:59:59Z", 253402300799, 999999999},
      {"1677-09-21T00:12:43Z", "1677-09-21T00:12:43Z", -9223372037, 0},
      {"2262-04-11T23:47:17Z", "2262-04-11T23:47:17Z", 9223372037, 0},
      {"1969-12-31T23:59:59.5Z", "1969-12-31T23:59:59Z", -1, 500000000},
      {"0004-02-29T13:00:00+01:00", "0004-02-29T12:00:00Z", -62035848000, 0},
      // A zone offset may carry a moment past either end of the years.
      {"0001-01-01T00:30:00+01:00", "0000-12-31T23:30:00Z", -62135598600, 0},
      {"9999-12-31T23:30:00-01:00", "10000-01-01T00:30:00Z", 253402302600, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto t = ParseRFC3339(c.text);
    // An assertion rather than an expectation, because the lines below dereference t; a failure
    // ends the whole test, not just this case.
    ASSERT_TRUE(t.has_value()) << t.error().message();
    // Seconds are floored and nanos count forwards from there, so half a second before 1970 is -1
    // and 500,000,000, not 0 and a negative part.
    EXPECT_EQ(t->seconds().time_since_epoch().count(), c.unix_seconds);
    EXPECT_EQ(t->nanos(), c.nanos);
    EXPECT_EQ(FormatRFC3339UTC(*t), c.utc);
  }
}

// The first two cases span about 3.2e20 nanoseconds, more than 64 bits can hold. The cases with a
// larger nanosecond part in the earlier time exercise the borrow: 0.9 s to 2.3 s is 1.4 s, so 1.
TEST(DurationTest, SecondsBetweenTwoTimesAreExactAndRoundHalvesAwayFromZero) {
  const sys_seconds base = sys_days(2025y / January / 31);
  auto at = [&](std::int64_t s, std::int32_t ns) { return TimePoint(base + seconds(s), ns); };
  const TimePoint first(sys_days(1y / January / 1), 0), last(sys_days(9999y / December / 31) + 86399s, 0);
  struct Case {
    TimePoint from, to;
    std::int64_t want;
  } cases[] = {
      {first, last, 315537897599},
      {last, first, -315537897599},
      {at(0, 0), at(0, 500000000), 1},
      {at(0, 0), at(0, 499999999), 0},
      {at(0, 500000000), at(0, 0), -1},
      {at(0, 499999999), at(0, 0), 0},
      {at(0, 700000000), at(2, 200000000), 2},
      {at(2, 200000000), at(0, 700000000), -2},
      {at(0, 900000000), at(2, 300000000), 1},
      {at(5, 0), at(5, 0), 0},
  };
  for (const auto& c : cases) {
    // Nanoseconds are added to the message by hand because the formatter leaves them out.
    EXPECT_EQ(RoundedSecondsBetween(c.from, c.to), c.want)
        << FormatRFC3339UTC(c.from) << "+" << c.from.nanos() << "ns to " << FormatRFC3339UTC(c.to) << "+"
        << c.to.nanos() << "ns";
  }
}

// Each text breaks one rule, such as a missing zone, hour 24, an offset without a colon or text
// after the zone. Year 0100 has no 29 February, since a century year is a leap year only when
// divisible by 400.
TEST(RFC3339Test, RejectsWhatIsNotADateAndTime) {
  for (const char* bad : {"2025-01-31", "2025-01-31T13:05:09", "2025-02-30T00:00:00Z", "2025-01-31 13:05:09Z",
                          "2025-01-31T24:00:00Z", "2025-01-31T13:05:09Zjunk", "2025-01-31T13:05:09+0100", "",
                          "0100-02-29T00:00:00Z", "10000-01-01T00:00:00Z", "-001-01-01T00:00:00Z"}) {
    EXPECT_FALSE(ParseRFC3339(bad).has_value()) << bad;
  }
}

// tzset follows each change of TZ so that the C library takes up the new zone before the next
// conversion. The 900 ms must vanish without rounding the second up.
TEST(RFC3339Test, FormatsLocalAndUtc) {
  auto t = sys_days(2025y / January / 31) + 13h + 5min + 9s + 900ms;
  EXPECT_EQ(FormatRFC3339UTC(t), "2025-01-31T13:05:09Z");
  setenv("TZ", "Europe/Paris", 1);
  tzset();
  EXPECT_EQ(FormatRFC3339Local(t), "2025-01-31T14:05:09+01:00");
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(FormatRFC3339Local(t), "2025-01-31T13:05:09Z");
  // A negative offset with a half hour checks the sign and the minutes: 13:05:09 less 3:30 is
  // 09:35:09.
  setenv("TZ", "America/St_Johns", 1);
  tzset();
  EXPECT_EQ(FormatRFC3339Local(t), "2025-01-31T09:35:09-03:30");
  // Far from now too: the zone's rules of that year apply.
  EXPECT_EQ(FormatRFC3339Local(*ParseRFC3339("9999-07-01T12:00:00Z")), "9999-07-01T09:30:00-02:30");
  unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace orx::text
