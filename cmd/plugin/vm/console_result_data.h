// What web-console found out, for -o/--output (console_result.h).
#pragma once

#include <optional>
#include <string>

#include "platform/text/time.h"

namespace orx::vm {

inline constexpr const char* kRoadConsoleRequest = "console-request";
inline constexpr const char* kRoadPortal = "portal";

struct ConsoleResult {
  std::string url;
  std::optional<text::TimePoint> expiry;
  std::string road;
  std::string machine_name;
  std::string machine_namespace;
  std::string request_name;  // empty on the portal road
  std::string request_namespace;
};

}  // namespace orx::vm
