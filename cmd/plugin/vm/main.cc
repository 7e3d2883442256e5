// The vm plugin of the orx command-line tool.
#include <string>
#include <vector>

#include "cmd/plugin/vm/descriptor.h"
#include "cmd/plugin/vm/root.h"
#include "runtime/log/log.h"

int main(int argc, char** argv) {
  auto plugin = orx::vm::newVmPlugin(orx::vm::descriptor());
  if (!plugin) orx::log::Fatal(plugin.error(), "Failed creating plugin descriptor");
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (!plugin->Execute(args)) {
    orx::log::Info("Run 'orx vm --help' for usage");
    return 1;
  }
  return 0;
}
