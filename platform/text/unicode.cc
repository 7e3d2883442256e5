/*
 * Classifies, trims, measures and maps UTF-8 text, with utf8proc supplying the decoding and the
 * character tables. The functions that scan text step through it with DecodeUtf8 and treat a
 * failure as a single bad byte, so a scan resumes at the next byte. What becomes of that byte
 * differs: trimming keeps it, counting and measuring take it as one, and mapping replaces it with
 * U+FFFD.
 */
#include "platform/text/unicode.h"

#include <utf8proc.h>

namespace orx::text {

// The index must not exceed s.size(), or the remaining length wraps. *cp is written only on
// success.
int DecodeUtf8(std::string_view s, std::size_t i, char32_t* cp) {
  utf8proc_int32_t out = 0;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                            static_cast<utf8proc_ssize_t>(s.size() - i), &out);
  // Zero means that no bytes were left; it is reported as -1 too, so a successful length is at
  // least 1 and callers' loops advance.
  if (n <= 0) return -1;
  *cp = static_cast<char32_t>(out);
  return static_cast<int>(n);
}

// U+0085 has to be listed because its category is control, not separator, so the lookup below
// would miss it.
bool IsSpace(char32_t cp) {
  switch (cp) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
      return true;
    default:
      break;
  }
  if (cp < 0x80) return false;
  auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
  return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
}

// The ASCII blank is tested first because its category, space separator, is not in the list; other
// blanks such as U+00A0 therefore count as not printable, as do controls, format characters and
// unassigned code points.
bool IsPrint(char32_t cp) {
  if (cp == ' ') return true;
  if (cp > 0x10FFFF) return false;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO:
      return true;
    default:
      return false;
  }
}

namespace {
// Start offsets of the last code point that is not white space, scanning forwards so that
// invalid bytes are never mistaken for white space.
std::size_t EndWithoutTrailingSpace(std::string_view s) {
  // Offset just past the last code point that is not white space. It stays 0 when there is none,
  // which is what IsAllSpace tests.
  std::size_t end = 0;
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    int n = DecodeUtf8(s, i, &cp);
    if (n < 0) {
      i += 1;
      end = i;
      continue;
    }
    i += static_cast<std::size_t>(n);
    if (!IsSpace(cp)) end = i;
  }
  return end;
}
}  // namespace

std::string TrimRightSpace(std::string_view s) { return std::string(s.substr(0, EndWithoutTrailingSpace(s))); }

// For text that is all white space, start ends at s.size() and the substr below is empty.
std::string TrimSpace(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    char32_t cp = 0;
    int n = DecodeUtf8(s, start, &cp);
    if (n < 0 || !IsSpace(cp)) break;
    start += static_cast<std::size_t>(n);
  }
  return TrimRightSpace(s.substr(start));
}

bool IsAllSpace(std::string_view s) { return EndWithoutTrailingSpace(s) == 0; }

std::size_t DisplayWidth(std::string_view s) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '\x1b' && i + 1 < s.size()) {
      if (s[i + 1] == '[') {  // CSI: parameters, then one final byte in @..~
        std::size_t j = i + 2;
        while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7e)) ++j;
        // Continues after the final byte: in "\x1b[1mbold" j stops at the m, index 3, and i
        // becomes 4. An unfinished sequence swallows the rest of the text.
        i = j < s.size() ? j + 1 : j;
        continue;
      }
      if (s[i + 1] == ']') {  // OSC: ends with BEL or ESC backslash
        std::size_t j = i + 2;
        while (j < s.size() && s[j] != '\a' && !(s[j] == '\x1b' && j + 1 < s.size() && s[j + 1] == '\\')) ++j;
        // BEL is one byte and ESC backslash two, so the step past the terminator differs. In a
        // hyperlink this skips the address but leaves the link text to be measured.
        i = j >= s.size() ? j : (s[j] == '\a' ? j + 1 : j + 2);
        continue;
      }
    }
    char32_t cp = 0;
    int n = DecodeUtf8(s, i, &cp);
    if (n < 0) {
      width += 1;
      i += 1;
      continue;
    }
    i += static_cast<std::size_t>(n);
    int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp));
    // Combining marks have width 0, so "e" with a combining accent adds 1 + 0.
    if (w > 0) width += static_cast<std::size_t>(w);
  }
  return width;
}

std::size_t CodePointCount(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++count) {
    char32_t cp = 0;
    int n = DecodeUtf8(s, i, &cp);
    i += n < 0 ? 1 : static_cast<std::size_t>(n);
  }
  return count;
}

namespace {
// Every code point through `map`, each invalid byte as U+FFFD.
template <class Map>
std::string MapCodePoints(std::string_view s, Map map) {
  std::string out;
  // Only a first guess: the result can outgrow it, as one invalid byte becomes three.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    int n = DecodeUtf8(s, i, &cp);
    if (n < 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    // Map receives both the original bytes and the code point, and appends whatever it wants to
    // out.
    map(s.substr(i, static_cast<std::size_t>(n)), static_cast<utf8proc_int32_t>(cp), out);
    i += static_cast<std::size_t>(n);
  }
  return out;
}

// Maps one code point to one code point, though the byte length may change. Four bytes are enough
// for any UTF-8 code point; len says how many were written, as the buffer is not null-terminated.
template <class CaseMap>
std::string MapCase(std::string_view s, CaseMap case_map) {
  return MapCodePoints(s, [case_map](std::string_view, utf8proc_int32_t cp, std::string& out) {
    utf8proc_uint8_t buf[4];
    auto len = utf8proc_encode_char(case_map(cp), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
  });
}
}  // namespace

// Appends the source bytes unchanged, so valid text comes back identical.
std::string ValidUtf8(std::string_view s) {
  return MapCodePoints(s, [](std::string_view bytes, utf8proc_int32_t, std::string& out) { out.append(bytes); });
}

std::string ToLower(std::string_view s) { return MapCase(s, utf8proc_tolower); }
std::string ToUpper(std::string_view s) { return MapCase(s, utf8proc_toupper); }

}  // namespace orx::text
