/*
 * Turns the text of an environment variable into the starting threshold. The parser only accepts
 * or rejects; the overload that takes an environment chooses the default and reports bad text, and
 * the one without arguments passes it the real environment.
 */
#include "runtime/log/threshold.h"

#include <limits>
#include <string>

#include "platform/boundary/process.h"
#include "platform/text/quote.h"
#include "runtime/log/terminal.h"

namespace orx::log {

std::optional<std::int32_t> ParseLogThreshold(std::string_view text) {
  // 4294967295 has ten digits. The limit keeps the 64-bit sum from overflowing, and also rejects
  // longer runs of leading zeros such as 00000000005.
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  // 4294967295 gets this far and becomes 2147483647; 4294967296 was rejected above.
  return static_cast<std::int32_t>(value > kMax ? kMax : value);
}

std::int32_t getLogThreshold(const boundary::Environment& env) {
  const std::string value = env.Get(kLogLevelEnv);
  // Must come before parsing: the parser rejects empty text, which would then be reported as
  // invalid.
  if (value.empty()) return defaultLogThreshold;
  if (auto threshold = ParseLogThreshold(value)) return *threshold;
  WriteTerminal(kStderr, "invalid value " + text::Quote(value) + " for " + std::string(kLogLevelEnv) + "\n");
  return defaultLogThreshold;
}

std::int32_t getLogThreshold() { return getLogThreshold(boundary::Process::RealEnvironment()); }

}  // namespace orx::log
