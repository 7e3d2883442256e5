/*
 * Prints durations and moments as text and reads RFC 3339 text back into a TimePoint. Both time
 * printers go through FormatWithOffset, which takes whole seconds, so the fraction is dropped. The
 * parser walks the text once from left to right with one index shared by its lambdas, and checks
 * the date and time of day only after the syntax. Rounding is done in integers, so it loses no
 * precision.
 */
#include "platform/text/time.h"

#include <fmt/format.h>

#include <ctime>

#include "platform/text/quote.h"

namespace orx::text {

using namespace std::chrono;

// Hours are not folded into days, and units below the largest are printed even when zero: 3600
// gives h=1, m=0, sec=0 and so "1h0m0s".
std::string FormatSeconds(std::int64_t seconds) {
  if (seconds == 0) return "0s";
  std::string sign = seconds < 0 ? "-" : "";
  // Work on the magnitude as unsigned so the most negative value does not overflow.
  std::uint64_t s = seconds < 0 ? 0 - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds);
  std::uint64_t h = s / 3600, m = (s / 60) % 60, sec = s % 60;
  if (h > 0) return fmt::format("{}{}h{}m{}s", sign, h, m, sec);
  if (m > 0) return fmt::format("{}{}m{}s", sign, m, sec);
  return fmt::format("{}{}s", sign, sec);
}

std::int64_t RoundToSeconds(nanoseconds d) {
  auto ns = d.count();
  constexpr std::int64_t kSecond = 1'000'000'000;
  // Division truncates towards zero, so the rest has the sign of d and at most one test below
  // applies: -4.5 s gives -4 and -500,000,000, then -5.
  std::int64_t whole = ns / kSecond, rest = ns % kSecond;
  if (rest >= kSecond / 2) ++whole;
  if (rest <= -kSecond / 2) --whole;
  return whole;
}

std::int64_t RoundedSecondsBetween(TimePoint from, TimePoint to) {
  constexpr std::int32_t kSecond = 1'000'000'000;
  std::int64_t whole = (to.seconds() - from.seconds()).count();
  std::int32_t rest = to.nanos() - from.nanos();  // within one second either way
  // Give both parts the same sign, so that the rest alone decides the rounding.
  if (whole > 0 && rest < 0) {
    // From 0.7 s to 2.2 s gives whole 2 and rest -500,000,000; borrowing a second makes that 1 and
    // +500,000,000, which rounds to 2. Unadjusted, the half would round towards zero, to 1.
    --whole;
    rest += kSecond;
  } else if (whole < 0 && rest > 0) {
    ++whole;
    rest -= kSecond;
  }
  if (rest >= kSecond / 2) ++whole;
  if (rest <= -kSecond / 2) --whole;
  return whole;
}

namespace {

std::string FormatWithOffset(sys_seconds t, long offset_seconds) {
  auto local = t + seconds(offset_seconds);
  // Floor rather than truncation, so that before 1970 the moment still falls on its own day and
  // the time of day stays non-negative.
  auto day = floor<days>(local);
  year_month_day ymd(day);
  hh_mm_ss hms(local - day);
  std::string zone = "Z";
  if (offset_seconds != 0) {
    long off = offset_seconds < 0 ? -offset_seconds : offset_seconds;
    zone = fmt::format("{}{:02}:{:02}", offset_seconds < 0 ? '-' : '+', off / 3600, (off / 60) % 60);
  }
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), hms.hours().count(),
                     hms.minutes().count(), hms.seconds().count(), zone);
}

}  // namespace

std::string FormatRFC3339Local(TimePoint t) {
  auto secs = t.seconds();
  std::time_t tt = static_cast<std::time_t>(secs.time_since_epoch().count());
  std::tm tm{};
  long offset = 0;
  // If the conversion fails, the offset stays 0 and the time is printed as UTC with "Z".
  if (localtime_r(&tt, &tm) != nullptr) offset = tm.tm_gmtoff;
  return FormatWithOffset(secs, offset);
}

std::string FormatRFC3339UTC(TimePoint t) { return FormatWithOffset(t.seconds(), 0); }

errors::Result<TimePoint> ParseRFC3339(std::string_view s) {
  auto fail = [&](std::string_view why) {
    return errors::Fail(fmt::format("parsing time {} as RFC 3339: {}", Quote(s), why));
  };
  std::size_t i = 0;
  // Reads exactly n digits; the index and *out change only on success.
  auto digits = [&](std::size_t n, int* out) {
    if (i + n > s.size()) return false;
    int v = 0;
    for (std::size_t k = 0; k < n; ++k) {
      char c = s[i + k];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    i += n;
    *out = v;
    return true;
  };
  auto expect = [&](char c) {
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  };
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!digits(4, &year) || !expect('-') || !digits(2, &month) || !expect('-') || !digits(2, &day) || !expect('T') ||
      !digits(2, &hour) || !expect(':') || !digits(2, &minute) || !expect(':') || !digits(2, &second)) {
    return fail("expected YYYY-MM-DDTHH:MM:SS");
  }
  std::int64_t frac_ns = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    std::size_t start = i;
    std::int64_t scale = 100'000'000;
    // Digits past the ninth add nothing, as scale is 0 by then; ".25" gives 200,000,000 +
    // 50,000,000.
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      frac_ns += (s[i] - '0') * scale;
      scale /= 10;
      ++i;
    }
    if (i == start) return fail("expected digits after the decimal point");
  }
  long offset = 0;
  if (expect('Z')) {
  } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    int sign = s[i] == '-' ? -1 : 1;
    ++i;
    int oh = 0, om = 0;
    if (!digits(2, &oh) || !expect(':') || !digits(2, &om) || oh > 23 || om > 59) return fail("bad zone offset");
    offset = sign * (oh * 3600L + om * 60L);
  } else {
    return fail("expected a zone: Z or +HH:MM");
  }
  if (i != s.size()) return fail("extra text after the time");
  year_month_day ymd{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                     std::chrono::day(static_cast<unsigned>(day))};
  // Must come before the conversion to sys_days, which needs a date that exists; it stops 30
  // February.
  if (!ymd.ok()) return fail("day out of range");
  if (hour > 23 || minute > 59 || second > 59) return fail("time of day out of range");
  // Subtracting the offset gives UTC: 14:05:09+01:00 adds 9 - 3600 = -3591 s to 14:05:00, which is
  // 13:05:09.
  sys_seconds whole = sys_days(ymd) + hours(hour) + minutes(minute) + std::chrono::seconds(second - offset);
  return TimePoint(whole, static_cast<std::int32_t>(frac_ns));
}

}  // namespace orx::text
