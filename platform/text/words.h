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

}  // namespace orx::text
