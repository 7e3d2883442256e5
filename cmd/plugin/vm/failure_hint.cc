#include "cmd/plugin/vm/failure_hint.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>

#include "platform/net/dial.h"
#include "platform/net/url.h"
#include "platform/text/quote.h"
#include "runtime/config/config.h"

namespace orx::vm {
namespace {

// The file named, and how it was chosen, so the user knows which one to edit.
std::string ConfigFileWords() {
  auto path = config::ClientConfigPath();
  if (!path) return "the client configuration file ($ORX_CONFIG, else ~/.config/orx/config.yaml)";
  if (std::getenv("ORX_CONFIG") != nullptr)
    return fmt::format("the client configuration file {} (from ORX_CONFIG)", text::Printable(*path));
  return fmt::format("the client configuration file {} (set ORX_CONFIG to read another)", text::Printable(*path));
}

bool ProxyInUse(const kube::transport::RESTConfig& config, const kube::loading::Environment& env) {
  return !config.proxy_url.empty() ||
         !env.GetAny({"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"}).empty();
}

}  // namespace

std::string activeContextsHint(std::size_t found, const std::optional<errors::Error>& read_problem) {
  std::string hint = fmt::format("Exactly one active \"kubernetes\" or \"brevant\" context is needed in {}; found {}",
                                 ConfigFileWords(), found);
  if (read_problem) hint += fmt::format(", as the file cannot be read: {}", text::Printable(read_problem->message()));
  return hint;
}

std::string projectNameHint(const std::string& context_name) {
  return fmt::format("No terminal to ask on: set additionalMetadata.projectName of the context \"{}\" in {}",
                     text::Printable(context_name), ConfigFileWords());
}

std::string unreachableServerHint(const kube::transport::RESTConfig& config, const kube::loading::Environment& env) {
  if (ProxyInUse(config, env)) return "";  // a direct probe says nothing behind a proxy
  const std::string server = kube::transport::ServerBaseURL(config);
  auto url = net::ParseUrl(server);
  if (!url) return "";
  std::string port = url->Port();
  if (port.empty()) port = url->scheme == "http" ? "80" : "443";
  if (net::ProbeTcp(url->Hostname(), port, std::chrono::seconds(2))) return "";
  return fmt::format(
      "The API server {} of the kubeconfig's current context cannot be reached: is the cluster "
      "running? Did you specify the right host or port?",
      text::Printable(server));
}

}  // namespace orx::vm
