// Double-quoted text with backslash escapes, the "%q" form of messages.
#pragma once

#include <string>
#include <string_view>

namespace orx::text {

// Printable code points stay as they are; `"` and `\` are escaped, as are \a \b \f \n \r \t \v;
// other control or non-printable code points become \xNN, \uXXXX or \UXXXXXXXX, and bytes
// that are not valid UTF-8 become \xNN.
std::string Quote(std::string_view s);

}  // namespace orx::text
