// Log types and the short indicators that lead diagnostic lines.
#pragma once

#include <string_view>

namespace orx::log {

inline constexpr std::string_view kLogTypeInfo = "INFO";
inline constexpr std::string_view kLogTypeWarn = "WARN";
inline constexpr std::string_view kLogTypeError = "ERROR";
inline constexpr std::string_view kLogTypeSuccess = "SUCCESS";
// Results for the user: standard output, no indicator, never a timestamp on the terminal.
inline constexpr std::string_view kLogTypeOutput = "OUTPUT";

// "[i] ", "[!] ", "[x] ", "[ok] "; empty for "OUTPUT" and any other text. Plain text, never
// coloured, so that lines read the same in files and pipes.
std::string_view GetLogTypeIndicator(std::string_view log_type);

}  // namespace orx::log
