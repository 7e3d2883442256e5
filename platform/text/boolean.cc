/*
 * Compares the text exactly with two fixed lists, so "yes", "tRUE", surrounding blanks and empty
 * text give nothing.
 */
#include "platform/text/boolean.h"

namespace orx::text {

std::optional<bool> ParseBool(std::string_view text) {
  for (std::string_view t : {"1", "t", "T", "true", "TRUE", "True"}) {
    if (text == t) return true;
  }
  for (std::string_view f : {"0", "f", "F", "false", "FALSE", "False"}) {
    if (text == f) return false;
  }
  return std::nullopt;
}

}  // namespace orx::text
