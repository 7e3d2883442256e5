/*
 * Converts between duration text and nanoseconds, and adds a timeout to a clock time without
 * overflow. ParseDuration removes a sign, then reads pairs of number and unit and sums their
 * products as a magnitude; the sign is applied last. FormatDuration tries whole seconds, then
 * milliseconds, then nanoseconds, so no part of the count is lost.
 */
#include "platform/text/duration.h"

#include <fmt/format.h>

#include <limits>

#include "platform/text/ascii.h"
#include "platform/text/quote.h"
#include "platform/text/time.h"

namespace orx::text {
namespace {

struct Unit {
  std::string_view name;
  std::int64_t nanos;
};

constexpr Unit kUnits[] = {{"ns", 1},
                           {"us", 1'000},
                           {"\xC2\xB5s", 1'000},  // µs, micro sign
                           {"\xCE\xBCs", 1'000},  // μs, Greek small mu
                           {"ms", 1'000'000},
                           {"s", 1'000'000'000},
                           {"m", 60'000'000'000},
                           {"h", 3'600'000'000'000}};

}  // namespace

errors::Result<std::chrono::nanoseconds> ParseDuration(std::string_view text) {
  // Quotes the whole original text, however much of it has been consumed by then.
  auto invalid = [&] { return errors::Fail(fmt::format("invalid duration {}", Quote(text))); };
  std::string_view rest = text;
  bool negative = false;
  // Takes one sign only: "--1s" leaves "-1s", which fails for lack of digits.
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  // Tested after the sign, so "-0" and "+0" pass as well.
  if (rest == "0") return std::chrono::nanoseconds(0);
  if (rest.empty()) return invalid();
  // Summed in long double, then checked: exact enough for every duration worth writing.
  long double total = 0;
  while (!rest.empty()) {
    std::size_t i = 0;
    long double value = 0;
    // Digits on either side of the point are enough: ".5m" and "5.s" pass, a bare "." does not.
    bool digits = false;
    for (; i < rest.size() && IsDigit(rest[i]); ++i, digits = true) value = value * 10 + (rest[i] - '0');
    if (i < rest.size() && rest[i] == '.') {
      long double scale = 1;
      for (++i; i < rest.size() && IsDigit(rest[i]); ++i, digits = true) {
        // For ".25" the scale is 0.1 and then 0.01, adding 0.2 and 0.05.
        scale /= 10;
        value += (rest[i] - '0') * scale;
      }
    }
    if (!digits) return invalid();
    rest.remove_prefix(i);
    // The longest name that matches, so that "ms" is not read as "m".
    const Unit* unit = nullptr;
    for (const auto& u : kUnits) {
      if (rest.starts_with(u.name) && (unit == nullptr || u.name.size() > unit->name.size())) unit = &u;
    }
    if (unit == nullptr) return invalid();
    rest.remove_prefix(unit->name.size());
    // "1h30m" adds 3.6e12 and then 1.8e12. Units may come in any order and may repeat.
    total += value * static_cast<long double>(unit->nanos);
    // No part is negative, so the total only grows and a later part could not bring it back into
    // range.
    if (total > static_cast<long double>(std::numeric_limits<std::int64_t>::max())) return invalid();
  }
  // Rounded half away from zero, without libm: the program loads that library for nothing else.
  auto nanos = static_cast<std::int64_t>(total);  // total is at most the largest int64_t
  // "2.5ns" is cut to 2 with 0.5 left over and becomes 3; "1.4ns" stays 1. Since this is still the
  // magnitude, "-0.5ns" ends as -1.
  if (total - static_cast<long double>(nanos) >= 0.5L) ++nanos;
  return std::chrono::nanoseconds(negative ? -nanos : nanos);
}

std::string FormatDuration(std::chrono::nanoseconds d) {
  const auto count = d.count();
  // 90 seconds take this branch; 1.5 seconds do not divide evenly and become "1500ms".
  if (count % 1'000'000'000 == 0) return FormatSeconds(count / 1'000'000'000);
  if (count % 1'000'000 == 0) return fmt::format("{}ms", count / 1'000'000);
  return fmt::format("{}ns", count);
}

std::chrono::steady_clock::time_point DeadlineAfter(std::chrono::steady_clock::time_point from,
                                                    std::chrono::milliseconds d) {
  using std::chrono::steady_clock;
  if (d <= std::chrono::milliseconds(0)) return from;
  // Compares before adding, because the sum itself could overflow. Rounding the room down keeps
  // any shorter duration within the clock's range.
  const auto room = std::chrono::floor<std::chrono::milliseconds>(steady_clock::time_point::max() - from);
  if (d >= room) return steady_clock::time_point::max();
  return from + d;
}

}  // namespace orx::text
