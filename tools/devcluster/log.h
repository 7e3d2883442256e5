// The server's own diagnostics: timestamped lines on standard error.
#pragma once

#include <fmt/format.h>

#include <string_view>

namespace orx::devcluster {

void LogLine(std::string_view message);

template <typename... Args>
void Logf(fmt::format_string<Args...> format, Args&&... args) {
  LogLine(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace orx::devcluster
