// Colour formats of the prompt facility: a colour name, optionally "+" and attribute letters,
// turned into ANSI select-graphic-rendition sequences.
#pragma once

#include <string>
#include <string_view>

namespace orx::term {

// The SGR parameters of a format, e.g. "36;1" for "cyan+b"; empty when the format asks for
// nothing. Colours: black, red, green, yellow, blue, magenta, cyan, white, default, or a number
// 0-255. Attributes: b bold, h high intensity, u underline, i italic. Unknown parts are ignored
// so that a mistyped format degrades to plain text instead of failing a question.
std::string SgrParameters(std::string_view format);

// The text wrapped in the format's sequence and a reset; the text alone when the format asks
// for nothing.
std::string Colorize(std::string_view text, std::string_view format);

}  // namespace orx::term
