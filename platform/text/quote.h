// Double-quoted text with backslash escapes, the "%q" form of messages, and the form in which
// text from outside the program (servers, files, other programs) reaches a terminal.
#pragma once

#include <string>
#include <string_view>

namespace orx::text {

// Printable code points stay as they are; `"` and `\` are escaped, as are \a \b \f \n \r \t \v;
// other control or non-printable code points become \xNN, \uXXXX or \UXXXXXXXX, and bytes
// that are not valid UTF-8 become \xNN.
std::string Quote(std::string_view s);

// Outside text made safe to show: C0 controls other than tab, DEL and C1 controls become
// escapes in the form Quote writes them (\n, \r, \x1b, \x7f, \u009b), and bytes that are not
// valid UTF-8 become \xNN. Everything else stays, quotes and backslashes included, so that
// ordinary text is shown exactly as it came. The result holds no control byte but tab.
std::string Printable(std::string_view s);

// Printable, but line feeds stay: for whole messages, whose line breaks may be the program's
// own. Text taken from outside belongs in Printable before it joins such a message.
std::string PrintableLines(std::string_view s);

}  // namespace orx::text
