// Writes the files an installation needs that the program does not print itself: the manual
// pages, made from the command trees that help is made from (vm's, and kubectl-vm's as kubectl
// runs it) with what help cannot say (environment, files, exit status, the kubectl plugin
// names), and the bash and zsh completion under the kubectl plugin's name (bash loads a
// command's script by the command's name; zsh autoloads a file as the function it is named after).
#include <fstream>
#include <iostream>

#include "cmd/plugin/vm/root.h"
#include "platform/boundary/process.h"
#include "platform/cli/completion.h"
#include "platform/cli/man.h"
#include "runtime/plugin/buildinfo/buildinfo.h"

namespace orx::vm {
namespace {

const cli::ManEntry kKubeconfigVariable{
    "KUBECONFIG",
    "The kubeconfig files, separated by colons; ~/.kube/config when unset. The API server and the namespace are "
    "those of its current context."};
const cli::ManEntry kCacheVariable{"KUBECACHEDIR",
                                   "Where discovery results are cached, in the layout kubectl uses; ~/.kube/cache "
                                   "when unset."};
const cli::ManEntry kBrowserVariable{
    "BROWSER",
    "The web browser that --open starts (the first of a colon-separated list; %s stands for the URL); xdg-open when "
    "unset."};
const cli::ManEntry kProxyVariables{"HTTPS_PROXY, NO_PROXY",
                                    "The proxy for connections to the API server, and the hosts reached without it, "
                                    "when the kubeconfig names no proxy-url."};
const cli::ManSection kExitStatus{"EXIT STATUS",
                                  "",
                                  {
                                      {"0", "Success."},
                                      {"1", "Any failure; standard error says what failed."},
                                  }};

// The options for vm's pages of a build from `date` (YYYY-MM-DD).
cli::ManOptions ManOptions(const std::string& date) {
  cli::ManOptions o;
  o.date = date;
  o.source = "vm " + buildinfo::Version;
  o.root_sections = {
      {"KUBECTL PLUGIN",
       "Installed as kubectl-vm on the PATH, the program is a kubectl plugin: kubectl vm web-console NAME. "
       "Its help and hints then name kubectl vm. kubectl runs kubectl_complete-vm to complete the words after "
       "kubectl vm.",
       {}},
  };
  o.sections = {
      {"ENVIRONMENT",
       "",
       {
           kKubeconfigVariable,
           {"ORX_CONFIG",
            "The orx client configuration file; ~/.config/orx/config.yaml when unset. Exactly one of its contexts "
            "must be current: with a kubernetes context the cluster hands out the console URL, with a brevant "
            "(cloud portal) context the portal's remote-console URL is printed."},
           kCacheVariable,
           kBrowserVariable,
           {"ORX_CLI_LOG_LEVEL", "The log level, 0 to 9; 3 when unset. A --verbose above 0 takes its place."},
           kProxyVariables,
       }},
      {"FILES",
       "",
       {
           {"~/.kube/config", "The kubeconfig when KUBECONFIG is not set."},
           {"~/.config/orx/config.yaml", "The client configuration file when ORX_CONFIG is not set; only read."},
           {"~/.kube/cache/discovery/", "The discovery cache when KUBECACHEDIR is not set."},
       }},
      kExitStatus,
  };
  o.see_also = {"kubectl(1)"};
  return o;
}

// The same for the pages of the plugin as kubectl's, kubectl-vm(1) and those below it, which
// speak of kubectl vm alone.
cli::ManOptions KubectlManOptions(const std::string& date) {
  cli::ManOptions o;
  o.date = date;
  o.source = "kubectl-vm " + buildinfo::Version;
  o.root_sections = {
      {"KUBECTL PLUGIN",
       "kubectl runs the program kubectl-vm on the PATH for kubectl vm, and kubectl_complete-vm to complete the "
       "words after kubectl vm. The global options stand before or after the command name, with kubectl's meaning. "
       "kubectl vm completion bash, zsh or fish prints a completion script for kubectl-vm itself.",
       {}},
  };
  o.sections = {
      {"ENVIRONMENT", "", {kKubeconfigVariable, kCacheVariable, kBrowserVariable, kProxyVariables}},
      {"FILES",
       "",
       {
           {"~/.kube/config", "The kubeconfig when KUBECONFIG is not set and --kubeconfig is not given."},
           {"~/.kube/cache/discovery/", "The discovery cache when KUBECACHEDIR is not set."},
       }},
      kExitStatus,
  };
  return o;
}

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
bool WritePages(const std::string& argv0, const cli::ManOptions& options, const std::string& dir) {
  auto process = boundary::Process::Real();
  process.host_tool = HostToolOf(argv0);
  RunContext ctx(process);
  (void)AdoptProgramName(argv0, {}, ctx);
  auto descriptor = NewDescriptor();
  auto plugin = NewVmPlugin(descriptor, ctx);
  if (!plugin) return Fail(plugin.error().message());
  auto host = cli::Command::New(process.host_tool);
  if (ctx.kubectl_mode) host->AddCommand(plugin->Cmd);
  auto written = cli::GenManTree(*plugin->Cmd, options, dir);
  if (ctx.kubectl_mode) host->RemoveCommand(plugin->Cmd.get());
  return written ? true : Fail(written.error().message());
}

}  // namespace
}  // namespace orx::vm

int main(int argc, char** argv) {
  using namespace orx;
  if (argc != 4) {
    std::cerr << "usage: vm_install_files MAN_DIR COMPLETION_DIR DATE\n";
    return 2;
  }
  const std::string man_dir = argv[1], completion_dir = argv[2], date = argv[3];
  if (!vm::WritePages("vm", vm::ManOptions(date), man_dir)) return 1;
  if (!vm::WritePages("kubectl-vm", vm::KubectlManOptions(date), man_dir)) return 1;
  if (!vm::WriteFile(completion_dir + "/kubectl-vm.bash", cli::CompletionScript("bash", "kubectl-vm", true))) return 1;
  if (!vm::WriteFile(completion_dir + "/_kubectl_vm", cli::CompletionScript("zsh", "kubectl-vm", true))) return 1;
  return 0;
}
