// Character classes of the ASCII grammars we read (numbers, versions, durations, YAML scalars).
#pragma once

namespace orx::text {

// '0' to '9'. Unlike std::isdigit, defined for every char, bytes above 0x7F included.
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace orx::text
