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

void AppendInvalidByte(std::string& out, char c) { out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c)); }

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f); }

std::string Escaped(std::string_view s, bool keep_line_feeds) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    // Most outside text is plain ASCII: copy it without decoding.
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x7f) {
      out += s[i++];
      continue;
    }
    char32_t cp = 0;
    int n = DecodeUtf8(s, i, &cp);
    if (n < 0) {
      AppendInvalidByte(out, s[i]);
      i += 1;
      continue;
    }
    if (IsControl(cp) && cp != '\t' && !(keep_line_feeds && cp == '\n')) {
      AppendEscape(out, cp);
    } else {
      out.append(s.substr(i, static_cast<std::size_t>(n)));
    }
    i += static_cast<std::size_t>(n);
  }
  return out;
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    int n = DecodeUtf8(s, i, &cp);
    if (n < 0) {
      AppendInvalidByte(out, s[i]);
      i += 1;
      continue;
    }
    auto piece = s.substr(i, static_cast<std::size_t>(n));
    i += static_cast<std::size_t>(n);
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (IsPrint(cp)) {
      out += piece;
    } else {
      AppendEscape(out, cp);
    }
  }
  out += '"';
  return out;
}

std::string Printable(std::string_view s) { return Escaped(s, false); }

std::string PrintableLines(std::string_view s) { return Escaped(s, true); }

}  // namespace orx::text
