// Terminal detection and the text functions that help pages and messages style text with.
#pragma once

#include <string>
#include <string_view>

#include "platform/boundary/process.h"

namespace orx::component {

// Whether text styling is on for `process`: off when ORX_CLI_NO_COLOR or NO_COLOR is set to a
// non-empty value or TERM is "dumb" in any letter case; otherwise on exactly when standard
// output is a terminal.
bool IsTTYEnabled(const boundary::Process& process);
// The same for the running process, its environment read anew on every call.
bool IsTTYEnabled();

class Styler {
 public:
  explicit Styler(bool enabled) : enabled_(enabled) {}
  bool Enabled() const { return enabled_; }
  std::string Bold(std::string_view text) const;
  std::string Underline(std::string_view text) const;

 private:
  bool enabled_;
};

// The package styler, made on the first call (during static initialisation), so whether
// styling is on is decided once at start-up.
const Styler& NewStyler();

// The package styler's styling: ESC[1m / ESC[4m before the text and ESC[0m after it.
std::string Bold(std::string_view text);
std::string Underline(std::string_view text);

// The text padded on the right with blanks to `width` code points; a text that long or longer
// is returned unchanged.
std::string Rpad(std::string_view text, int width);
// The text without trailing Unicode white space.
std::string TrimRightSpace(std::string_view text);
// Byte-wise prefix test; an empty prefix always matches.
bool BeginsWith(std::string_view text, std::string_view prefix);

}  // namespace orx::component
