// The terminal form of outside text: whatever comes in, no byte a terminal would act on comes
// out, and text that holds none comes out unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/text/quote.h"
#include "platform/text/unicode.h"

namespace {

// A C0 control other than tab (and line feed when `lines`), DEL, a C1 control or a byte that is
// not UTF-8.
bool HasControl(std::string_view s, bool lines) {
  if (orx::text::ValidUtf8(s) != s) return true;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c == '\t' || (lines && c == '\n')) continue;
    if (c < 0x20 || c == 0x7f) return true;
    if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) <= 0x9f) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orx;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string shown = text::Printable(input);
  const std::string lines = text::PrintableLines(input);
  if (HasControl(shown, false) || HasControl(lines, true)) std::abort();
  if (!HasControl(input, false) && shown != input) std::abort();
  if (!HasControl(input, true) && lines != input) std::abort();
  // Nothing is lost: an input changes only where it held something to escape.
  if (shown.size() < input.size() || lines.size() < input.size()) std::abort();
  if (text::Printable(shown) != shown || text::PrintableLines(lines) != lines) std::abort();
  return 0;
}
