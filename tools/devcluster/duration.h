// Durations on the command line and in the seed file: "300ms", "2s", "5m", "1h30m".
#pragma once

#include <chrono>
#include <string_view>

#include "platform/errors/error.h"

namespace orx::devcluster {

errors::Result<std::chrono::milliseconds> ParseDuration(std::string_view text);

}  // namespace orx::devcluster
