/*
 * Joins, pads and trims strings, returning a new string each time.
 */
#include "platform/text/words.h"

#include "platform/text/unicode.h"

namespace orx::text {

std::string Join(const std::vector<std::string>& words, std::string_view separator) {
  std::string out;
  for (const auto& word : words) {
    // Compares addresses, not contents, so a later word equal to the first still gets its
    // separator.
    if (&word != &words.front()) out += separator;
    out += word;
  }
  return out;
}

std::string PadRight(std::string_view text, int width) {
  std::string out(text);
  const std::size_t count = CodePointCount(text);
  // The sign is tested before the cast, which would turn a negative width into a huge count.
  if (width > 0 && static_cast<std::size_t>(width) > count) out.append(static_cast<std::size_t>(width) - count, ' ');
  return out;
}

std::string TrimTrailing(std::string_view text, std::string_view bytes) {
  const std::size_t end = text.find_last_not_of(bytes);
  return std::string(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

}  // namespace orx::text
