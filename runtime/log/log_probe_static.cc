// Logs from a static initialiser of another file, which may run before the log package's own.
#include <cstdlib>

#include "runtime/log/log.h"

namespace {
[[maybe_unused]] const bool logged_early = [] {
  if (std::getenv("LOG_PROBE_STATIC") != nullptr) orx::log::Info("from a static initialiser");
  return true;
}();
}  // namespace
