/*
 * Turns a format such as "cyan+b" into SGR parameters and wraps text in the resulting escape
 * sequence. SgrParameters splits the format at its first plus sign, resolves the colour through
 * ColourIndex and collects the parameters separated by semicolons. Colorize then puts the sequence
 * before the text and a reset after it. What is not recognised adds no parameter.
 */
#include "platform/term/style.h"

#include <array>
#include <charconv>

namespace orx::term {

namespace {

constexpr std::array<std::string_view, 8> kColourNames = {"black", "red",     "green", "yellow",
                                                          "blue",  "magenta", "cyan",  "white"};

// -1 for default, 0-7 for the named colours, 8-255 for extended ones, -2 for unknown.
int ColourIndex(std::string_view name) {
  if (name == "default") return -1;
  for (std::size_t i = 0; i < kColourNames.size(); ++i) {
    if (kColourNames[i] == name) return static_cast<int>(i);
  }
  int n = 0;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
  // The end check refuses trailing characters, as in "12x". "-1" parses but fails the range check,
  // so it is not mistaken for the default colour.
  if (ec == std::errc() && end == name.data() + name.size() && n >= 0 && n <= 255) return n;
  return -2;
}

void Append(std::string* params, std::string_view p) {
  if (!params->empty()) *params += ';';
  *params += p;
}

}  // namespace

std::string SgrParameters(std::string_view format) {
  std::string_view name = format;
  std::string_view attrs;
  if (auto plus = format.find('+'); plus != std::string_view::npos) {
    name = format.substr(0, plus);
    attrs = format.substr(plus + 1);
  }
  const bool high = attrs.find('h') != std::string_view::npos;

  std::string params;
  int colour = ColourIndex(name);
  if (colour == -1) {
    // The terminal's own colour has no bright variant; "h" leaves it as it is.
    Append(&params, "39");
  } else if (colour >= 0 && colour < 8) {
    // Red is index 1, giving 31, or 91 with "h". The numbers 0 to 7 come here too, so "1" equals
    // "red".
    Append(&params, std::to_string((high ? 90 : 30) + colour));
  } else if (colour >= 8) {
    Append(&params, "38;5;" + std::to_string(colour));
  }
  // Attributes keep the order of the format: "white+bu" gives "37;1;4". "h" adds nothing here,
  // having already shifted the colour.
  for (char a : attrs) {
    switch (a) {
      case 'b':
        Append(&params, "1");
        break;
      case 'u':
        Append(&params, "4");
        break;
      case 'i':
        Append(&params, "3");
        break;
      default:
        break;
    }
  }
  return params;
}

std::string Colorize(std::string_view text, std::string_view format) {
  std::string params = SgrParameters(format);
  // An empty list must not be wrapped, since a sequence without parameters is itself a reset.
  if (params.empty()) return std::string(text);
  std::string out = "\x1b[" + params + "m";
  out += text;
  out += "\x1b[0m";
  return out;
}

}  // namespace orx::term
