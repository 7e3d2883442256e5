#include "platform/text/unicode.h"
#include "runtime/component/style.h"

namespace orx::component {

std::string Rpad(std::string_view text, int width) {
  std::string out(text);
  const std::size_t count = text::CodePointCount(text);
  if (width > 0 && static_cast<std::size_t>(width) > count) {
    out.append(static_cast<std::size_t>(width) - count, ' ');
  }
  return out;
}

std::string TrimRightSpace(std::string_view text) { return text::TrimRightSpace(text); }

bool BeginsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

}  // namespace orx::component
