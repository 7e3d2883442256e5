// Joining and padding of short texts for messages and listings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orx::text {

// The words with `separator` between each two.
std::string Join(const std::vector<std::string>& words, std::string_view separator);
// The text followed by blanks up to `width` code points; longer texts stay as they are.
std::string PadRight(std::string_view text, int width);
// The text without the trailing bytes that are any of `bytes` (ASCII only, e.g. " " or " \n");
// for Unicode white space see TrimRightSpace.
std::string TrimTrailing(std::string_view text, std::string_view bytes);

}  // namespace orx::text
