/*
 * Stamps a message with the current UTC time and writes it to standard error as one flushed line.
 */
#include "tools/devcluster/log.h"

#include <chrono>
#include <cstdio>
#include <mutex>

#include "platform/text/time.h"

namespace orx::devcluster {

void LogLine(std::string_view message) {
  static std::mutex mu;
  auto now = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
  std::string line = fmt::format("{} devcluster: {}\n", text::FormatRFC3339UTC(now), message);
  // The line is already built, so the lock covers just the write and keeps lines of different
  // threads apart.
  std::lock_guard lock(mu);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace orx::devcluster
