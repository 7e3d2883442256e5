// Writes the files an installation needs that the program does not print itself: the manual
// pages, made from the command trees that help is made from (vm's, and kubectl-vm's as kubectl
// runs it), and the bash and zsh completion under the kubectl plugin's name (bash loads a
// command's script by the command's name; zsh autoloads a file as the function it is named after).
#include <fstream>
#include <iostream>

#include "cmd/plugin/vm/descriptor.h"
#include "cmd/plugin/vm/man_pages.h"
#include "cmd/plugin/vm/root.h"
#include "platform/boundary/process.h"
#include "platform/cli/completion.h"

namespace {

bool Fail(const std::string& message) {
  std::cerr << "vm_install_files: " << message << "\n";
  return false;
}

bool WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  return out ? true : Fail("cannot write " + path);
}

// The pages of the tree for a program started as `argv0`; kubectl's plugin is documented below
// kubectl, whose page its own pages name as their parent.
bool WritePages(const std::string& argv0, const orx::cli::ManOptions& options, const std::string& dir) {
  auto process = orx::boundary::Process::Real();
  process.host_tool = orx::vm::HostToolOf(argv0);
  orx::vm::RunContext ctx(process);
  (void)orx::vm::AdoptProgramName(argv0, {}, ctx);
  auto descriptor = orx::vm::NewDescriptor();
  auto plugin = orx::vm::NewVmPlugin(descriptor, ctx);
  if (!plugin) return Fail(plugin.error().message());
  auto host = orx::cli::Command::New(process.host_tool);
  if (ctx.kubectl_mode) host->AddCommand(plugin->Cmd);
  auto written = orx::cli::GenManTree(*plugin->Cmd, options, dir);
  if (ctx.kubectl_mode) host->RemoveCommand(plugin->Cmd.get());
  return written ? true : Fail(written.error().message());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: vm_install_files MAN_DIR COMPLETION_DIR DATE\n";
    return 2;
  }
  const std::string man_dir = argv[1], completion_dir = argv[2], date = argv[3];
  if (!WritePages("vm", orx::vm::ManOptions(date), man_dir)) return 1;
  if (!WritePages("kubectl-vm", orx::vm::KubectlManOptions(date), man_dir)) return 1;
  if (!WriteFile(completion_dir + "/kubectl-vm.bash", orx::cli::CompletionScript("bash", "kubectl-vm", true))) return 1;
  if (!WriteFile(completion_dir + "/_kubectl_vm", orx::cli::CompletionScript("zsh", "kubectl-vm", true))) return 1;
  return 0;
}
