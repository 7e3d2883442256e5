/*
 * Turns text into a quoted form or into one fit for display. Both walk the input through
 * ForEachCodePoint, which separates decoded code points from invalid bytes, and share the escape
 * helpers; they differ in which code points they let through.
 */
#include "platform/text/quote.h"

#include <fmt/format.h>

#include "platform/text/unicode.h"

namespace orx::text {

namespace {

// The escape Quote writes for a code point it does not show as it is.
void AppendEscape(std::string& out, char32_t cp) {
  switch (cp) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\v':
      out += "\\v";
      return;
    default:
      break;
  }
  if (cp < 0x80) {
    out += fmt::format("\\x{:02x}", static_cast<unsigned>(cp));
  } else if (cp < 0x10000) {
    out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
  } else {
    out += fmt::format("\\U{:08x}", static_cast<unsigned>(cp));
  }
}

// Without the cast, a platform with signed char would format byte 0xff as a negative number
// instead of \xff.
void AppendInvalidByte(std::string& out, char c) { out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c)); }

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f); }

// Calls on_code_point(cp, bytes) for each code point of `s` and on_invalid(byte) for each byte
// that is not part of valid UTF-8.
template <class OnCodePoint, class OnInvalid>
void ForEachCodePoint(std::string_view s, OnCodePoint on_code_point, OnInvalid on_invalid) {
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    int n = DecodeUtf8(s, i, &cp);
    if (n < 0) {
      on_invalid(s[i]);
      // Only one byte is skipped, so a valid character right after a broken one is still decoded.
      i += 1;
      continue;
    }
    on_code_point(cp, s.substr(i, static_cast<std::size_t>(n)));
    i += static_cast<std::size_t>(n);
  }
}

std::string Escaped(std::string_view s, bool keep_line_feeds) {
  std::string out;
  out.reserve(s.size());
  ForEachCodePoint(
      s,
      [&](char32_t cp, std::string_view bytes) {
        // Backslashes pass unchanged, so the result cannot be turned back: a line feed and a typed
        // backslash followed by n look the same.
        if (IsControl(cp) && cp != '\t' && !(keep_line_feeds && cp == '\n')) {
          AppendEscape(out, cp);
        } else {
          out.append(bytes);
        }
      },
      [&](char c) { AppendInvalidByte(out, c); });
  return out;
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  ForEachCodePoint(
      s,
      [&](char32_t cp, std::string_view bytes) {
        // Tested before IsPrint, since both characters are printable and would otherwise go out
        // without a backslash.
        if (cp == '"' || cp == '\\') {
          out += '\\';
          out += static_cast<char>(cp);
        } else if (IsPrint(cp)) {
          out.append(bytes);
        } else {
          AppendEscape(out, cp);
        }
      },
      [&](char c) { AppendInvalidByte(out, c); });
  out += '"';
  return out;
}

std::string Printable(std::string_view s) { return Escaped(s, false); }

std::string PrintableLines(std::string_view s) { return Escaped(s, true); }

}  // namespace orx::text
