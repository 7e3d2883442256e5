/*
 * Implements the padding, trimming and prefix helpers of style.h, passing the Unicode-aware work
 * to the shared text functions.
 */
#include "platform/text/unicode.h"
#include "platform/text/words.h"
#include "runtime/component/style.h"

namespace orx::component {

std::string Rpad(std::string_view text, int width) { return text::PadRight(text, width); }

std::string TrimRightSpace(std::string_view text) { return text::TrimRightSpace(text); }

bool BeginsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

}  // namespace orx::component
