// Unicode-aware helpers over UTF-8 text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orx::text {

// Unicode white space: \t \n \v \f \r, blank, U+0085, U+00A0 and the separators (Zs, Zl, Zp).
bool IsSpace(char32_t cp);
// Printable: letters, marks, numbers, punctuation, symbols and the ASCII blank.
bool IsPrint(char32_t cp);

std::string TrimRightSpace(std::string_view s);
std::string TrimSpace(std::string_view s);
// True for the empty text too.
bool IsAllSpace(std::string_view s);

// Columns the text takes on a terminal: wide characters count two, combining marks and ANSI
// escape sequences none, bytes that are not UTF-8 one each.
std::size_t DisplayWidth(std::string_view s);

// Number of code points; an invalid byte counts as one.
std::size_t CodePointCount(std::string_view s);

// Decodes one code point at s[i]; returns its length in bytes, or -1 for an invalid byte.
int DecodeUtf8(std::string_view s, std::size_t i, char32_t* cp);
// The text with every invalid byte replaced by U+FFFD.
std::string ValidUtf8(std::string_view s);
// Each code point's simple lower / upper case mapping; invalid bytes become U+FFFD.
std::string ToLower(std::string_view s);
std::string ToUpper(std::string_view s);

}  // namespace orx::text
