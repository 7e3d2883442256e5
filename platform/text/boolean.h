// Truth values as people write them on command lines and in settings files.
#pragma once

#include <optional>
#include <string_view>

namespace orx::text {

// true for 1, t, T, true, TRUE and True; false for 0, f, F, false, FALSE and False; nothing for
// any other text (the callers word their own errors).
std::optional<bool> ParseBool(std::string_view text);

}  // namespace orx::text
