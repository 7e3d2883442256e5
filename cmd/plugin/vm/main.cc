// The vm plugin of the orx command-line tool.
#include <string>
#include <vector>

#include "cmd/plugin/vm/descriptor.h"
#include "cmd/plugin/vm/root.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  args = orx::vm::adoptProgramName(argc > 0 ? argv[0] : "", std::move(args));
  return orx::vm::runVm(orx::vm::descriptor(), args);
}
