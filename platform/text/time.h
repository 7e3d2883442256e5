// Durations and RFC 3339 times in the forms the system prints and reads.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors/error.h"

namespace orx::text {

// A moment in UTC to the nanosecond, held as 64-bit whole seconds since 1970-01-01T00:00:00Z and
// the nanoseconds into that second. One 64-bit count of nanoseconds would end in 1677 and 2262;
// this reaches every date from year 0001 to 9999, and far beyond.
class TimePoint {
 public:
  constexpr TimePoint() = default;
  // `nanos` from 0 to 999,999,999.
  constexpr TimePoint(std::chrono::sys_seconds seconds, std::int32_t nanos) : seconds_(seconds), nanos_(nanos) {}
  // Any time of the system clock's epoch: a date (sys_days), whole seconds, the clock itself.
  // Implicit, as every such time fits.
  template <class Rep, class Period>
  constexpr TimePoint(std::chrono::sys_time<std::chrono::duration<Rep, Period>> t)
      : seconds_(std::chrono::floor<std::chrono::seconds>(t)),
        nanos_(static_cast<std::int32_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(t - std::chrono::floor<std::chrono::seconds>(t))
                .count())) {}

  static TimePoint Now() { return TimePoint(std::chrono::system_clock::now()); }

  std::chrono::sys_seconds seconds() const { return seconds_; }
  std::int32_t nanos() const { return nanos_; }

  friend constexpr auto operator<=>(const TimePoint&, const TimePoint&) = default;

 private:
  std::chrono::sys_seconds seconds_{};
  std::int32_t nanos_ = 0;
};

// A duration in whole seconds as hours, minutes and seconds: "4m59s", "59s", "1h0m0s", "0s", "-5s".
std::string FormatSeconds(std::int64_t seconds);
// Rounds to the nearest whole second, halves away from zero.
std::int64_t RoundToSeconds(std::chrono::nanoseconds d);
// The time from `from` to `to` in whole seconds, rounded the same way; negative when `to` is
// earlier. Exact over the whole range of TimePoint, where a duration in nanoseconds would wrap.
std::int64_t RoundedSecondsBetween(TimePoint from, TimePoint to);

// "2025-01-31T14:05:09+01:00" in the machine's local zone, whole seconds; "Z" for a zero offset.
std::string FormatRFC3339Local(TimePoint t);
// "2025-01-31T13:05:09Z".
std::string FormatRFC3339UTC(TimePoint t);
// Accepts "YYYY-MM-DDTHH:MM:SS", optional fraction, then "Z" or "+HH:MM"/"-HH:MM".
errors::Result<TimePoint> ParseRFC3339(std::string_view s);

}  // namespace orx::text
