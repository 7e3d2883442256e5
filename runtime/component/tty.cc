#include "runtime/component/style.h"

namespace orx::component {

bool IsTTYEnabled(const boundary::Process& process) {
  if (!process.env.Get("ORX_CLI_NO_COLOR").empty() || !process.env.Get("NO_COLOR").empty()) return false;
  if (process.DumbTerminal()) return false;
  // Only standard output decides: styled text goes there, whatever standard error is.
  return process.out.terminal;
}

bool IsTTYEnabled() { return IsTTYEnabled(boundary::Process::Real()); }

}  // namespace orx::component
