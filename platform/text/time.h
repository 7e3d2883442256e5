// Durations and RFC 3339 times in the forms the system prints and reads.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors/error.h"

namespace orx::text {

using TimePoint = std::chrono::sys_time<std::chrono::nanoseconds>;

// A duration in whole seconds as hours, minutes and seconds: "4m59s", "59s", "1h0m0s", "0s", "-5s".
std::string FormatSeconds(std::int64_t seconds);
// Rounds to the nearest whole second, halves away from zero.
std::int64_t RoundToSeconds(std::chrono::nanoseconds d);

// "2025-01-31T14:05:09+01:00" in the machine's local zone, whole seconds; "Z" for a zero offset.
std::string FormatRFC3339Local(TimePoint t);
// "2025-01-31T13:05:09Z".
std::string FormatRFC3339UTC(TimePoint t);
// Accepts "YYYY-MM-DDTHH:MM:SS", optional fraction, then "Z" or "+HH:MM"/"-HH:MM".
errors::Result<TimePoint> ParseRFC3339(std::string_view s);

}  // namespace orx::text
