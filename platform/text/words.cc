#include "platform/text/words.h"

#include "platform/text/unicode.h"

namespace orx::text {

std::string Join(const std::vector<std::string>& words, std::string_view separator) {
  std::string out;
  for (const auto& word : words) {
    if (&word != &words.front()) out += separator;
    out += word;
  }
  return out;
}

std::string PadRight(std::string_view text, int width) {
  std::string out(text);
  const std::size_t count = CodePointCount(text);
  if (width > 0 && static_cast<std::size_t>(width) > count) out.append(static_cast<std::size_t>(width) - count, ' ');
  return out;
}

}  // namespace orx::text
