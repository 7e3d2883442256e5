// Durations as kubectl's --request-timeout and the API server's timeout parameter write them:
// decimal numbers, each with a unit, "300ms", "1.5s", "1h30m", "-2s"; and the deadlines they set.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/errors/error.h"

namespace orx::text {

// Units ns, us (or µs), ms, s, m and h; a leading sign; "0" alone needs no unit. Fails on
// anything else and on a duration beyond about 292 years.
errors::Result<std::chrono::nanoseconds> ParseDuration(std::string_view text);

// The shortest form that ParseDuration reads back: "5s", "1m30s", "1500ms", "0s". Whole
// seconds are written as FormatSeconds does; anything finer in milliseconds, else nanoseconds.
std::string FormatDuration(std::chrono::nanoseconds d);

// `from` plus `d`, or the clock's last moment where the sum would pass it: a limit of centuries
// is none at all, not one that wraps into the past. `d` below zero counts as zero.
std::chrono::steady_clock::time_point DeadlineAfter(std::chrono::steady_clock::time_point from,
                                                    std::chrono::milliseconds d);

}  // namespace orx::text
