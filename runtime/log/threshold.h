// The terminal threshold the process starts with, from ORX_CLI_LOG_LEVEL.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/boundary/environment.h"

namespace orx::log {

inline constexpr std::int32_t defaultLogThreshold = 3;
inline constexpr std::string_view kLogLevelEnv = "ORX_CLI_LOG_LEVEL";

// An unsigned decimal of at most 32 bits: digits only, 0 to 4294967295. Values above the
// signed 32-bit range are clamped to its maximum, so a huge level still means "show everything".
std::optional<std::int32_t> ParseLogThreshold(std::string_view text);

// The threshold from `env`; unset or empty gives the default, an invalid value gives the default
// after "invalid value %q for ORX_CLI_LOG_LEVEL\n" on standard error.
std::int32_t getLogThreshold(const boundary::Environment& env);
// The same from the running process's environment.
std::int32_t getLogThreshold();

}  // namespace orx::log
