/*
 * Supplies the text that the manual pages add to the command help, in two variants: one for the
 * program as the host tool's plugin and one for it as a kubectl plugin. Entries that read the same
 * in both are constants at the top, and each function places them among the entries of its own
 * page. The caller passes the date in, so the same date and version give the same text.
 */
#include "cmd/plugin/vm/man_pages.h"

#include "runtime/plugin/buildinfo/buildinfo.h"

namespace orx::vm {
namespace {

// Used by both pages, so the wording must hold for either way of running the program. The default
// path is repeated in each page's FILES section and has to change along with it.
const cli::ManEntry kKubeconfigVariable{
    "KUBECONFIG",
    "The kubeconfig files, separated by colons; ~/.kube/config when unset. The API server and the namespace are "
    "those of its current context."};
// The default here and the discovery path under FILES describe one location: ~/.kube/cache, with
// discovery/ below it.
const cli::ManEntry kCacheVariable{"KUBECACHEDIR",
                                   "Where discovery results are cached, in the layout kubectl uses; ~/.kube/cache "
                                   "when unset."};
// By this text BROWSER=a:b starts a. The %s is literal text for the reader; nothing here formats
// it.
const cli::ManEntry kBrowserVariable{
    "BROWSER",
    "The web browser that --open starts (the first of a colon-separated list; %s stands for the URL); xdg-open when "
    "unset."};
const cli::ManEntry kProxyVariables{"HTTPS_PROXY, NO_PROXY",
                                    "The proxy for connections to the API server, and the hosts reached without it, "
                                    "when the kubeconfig names no proxy-url."};
// The middle string, empty here, is the section's introductory text; root_sections below does the
// reverse, with text and no entries.
const cli::ManSection kExitStatus{"EXIT STATUS",
                                  "",
                                  {
                                      {"0", "Success."},
                                      {"1", "Any failure; standard error says what failed."},
                                  }};

}  // namespace

cli::ManOptions ManOptions(const std::string& date) {
  cli::ManOptions o;
  o.date = date;
  // With version 1.2.3 the source reads "vm 1.2.3"; the kubectl page uses the prefix "kubectl-vm"
  // instead.
  o.source = "vm " + buildinfo::Version;
  o.root_sections = {
      {"KUBECTL PLUGIN",
       "Installed as kubectl-vm on the PATH, the program is a kubectl plugin: kubectl vm web-console NAME. "
       "Its help and hints then name kubectl vm. kubectl runs kubectl_complete-vm to complete the words after "
       "kubectl vm.",
       {}},
  };
  // ORX_CONFIG and ORX_CLI_LOG_LEVEL are written in place rather than as shared constants because
  // the kubectl page does not list them.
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

// Differs from ManOptions in more than the name: it leaves out the client configuration file and
// the log level variable, and sets no see_also.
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

}  // namespace orx::vm
