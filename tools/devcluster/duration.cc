/*
 * Parses a duration as a run of number and unit pairs added up in milliseconds, with a week as the
 * upper limit: "1h30m" gives 3,600,000 + 1,800,000 = 5,400,000.
 */
#include "tools/devcluster/duration.h"

#include <fmt/format.h>

#include <charconv>

#include "platform/text/quote.h"

namespace orx::devcluster {

errors::Result<std::chrono::milliseconds> ParseDuration(std::string_view text) {
  auto invalid = [&] { return errors::Fail(fmt::format("invalid duration {}", text::Quote(text))); };
  if (text.empty()) return invalid();
  // The only number accepted without a unit.
  if (text == "0") return std::chrono::milliseconds(0);
  std::int64_t total = 0;
  std::string_view rest = text;
  while (!rest.empty()) {
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    if (ec != std::errc() || n < 0) return invalid();
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    std::int64_t unit = 0;
    // Tested before "m", or "300ms" would be read as 300 minutes and a stray "s".
    if (rest.starts_with("ms")) {
      unit = 1, rest.remove_prefix(2);
    } else if (rest.starts_with("s")) {
      unit = 1000, rest.remove_prefix(1);
    } else if (rest.starts_with("m")) {
      unit = 60'000, rest.remove_prefix(1);
    } else if (rest.starts_with("h")) {
      unit = 3'600'000, rest.remove_prefix(1);
    } else {
      return invalid();
    }
    // A week is far beyond anything this server is meant to wait for.
    if (n > 7 * 24 * 3'600'000 / unit) return invalid();
    total += n * unit;
    // The check above bounds each part, this one the sum: "100h100h" passes the first and fails
    // here.
    if (total > 7LL * 24 * 3'600'000) return invalid();
  }
  return std::chrono::milliseconds(total);
}

}  // namespace orx::devcluster
