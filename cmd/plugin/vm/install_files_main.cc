// Writes the files an installation needs that the program does not print itself: the manual
// pages, made from the command tree that help is made from, and the bash completion under the
// kubectl plugin's name (bash-completion loads a command's script by the command's name).
#include <fstream>
#include <iostream>

#include "cmd/plugin/vm/descriptor.h"
#include "cmd/plugin/vm/man_pages.h"
#include "cmd/plugin/vm/root.h"
#include "platform/boundary/process.h"
#include "platform/cli/completion.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: vm_install_files MAN_DIR KUBECTL_BASH_COMPLETION_FILE DATE\n";
    return 2;
  }
  auto descriptor = orx::vm::NewDescriptor();
  const auto process = orx::boundary::Process::Real();
  orx::vm::RunContext ctx(process);
  auto plugin = orx::vm::NewVmPlugin(descriptor, ctx);
  if (!plugin) {
    std::cerr << "vm_install_files: " << plugin.error().message() << "\n";
    return 1;
  }
  if (auto written = orx::cli::GenManTree(*plugin->Cmd, orx::vm::ManOptions(argv[3]), argv[1]); !written) {
    std::cerr << "vm_install_files: " << written.error().message() << "\n";
    return 1;
  }
  std::ofstream bash(argv[2], std::ios::binary | std::ios::trunc);
  bash << orx::cli::CompletionScript("bash", "kubectl-vm", true);
  bash.close();
  if (!bash) {
    std::cerr << "vm_install_files: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
