#include <strings.h>
#include <unistd.h>

#include <cstdlib>

#include "runtime/component/style.h"

namespace orx::component {

namespace {
bool IsSetNonEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}
}  // namespace

bool IsTTYEnabled() {
  if (IsSetNonEmpty("ORX_CLI_NO_COLOR") || IsSetNonEmpty("NO_COLOR")) return false;
  if (const char* term = std::getenv("TERM"); term != nullptr && ::strcasecmp(term, "dumb") == 0) {
    return false;
  }
  // Only standard output decides: styled text goes there, whatever standard error is.
  return ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace orx::component
