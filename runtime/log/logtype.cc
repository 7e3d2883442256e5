/*
 * Maps a log type to its indicator by exact, case-sensitive comparison; text that matches none
 * gives an empty view.
 */
#include "runtime/log/logtype.h"

namespace orx::log {

std::string_view GetLogTypeIndicator(std::string_view log_type) {
  if (log_type == kLogTypeInfo) return "[i] ";
  if (log_type == kLogTypeWarn) return "[!] ";
  if (log_type == kLogTypeError) return "[x] ";
  if (log_type == kLogTypeSuccess) return "[ok] ";
  return "";
}

}  // namespace orx::log
