#include "cmd/plugin/vm/vm_completion.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <set>

#include "api/v1alpha2/group_version.h"
#include "cmd/plugin/vm/completion_list.h"
#include "cmd/plugin/vm/machine_list.h"
#include "cmd/plugin/vm/user_agent.h"
#include "platform/cli/completion.h"
#include "platform/kube/client/clientset.h"
#include "platform/net/dns_name.h"
#include "platform/text/duration.h"

namespace orx::vm {
namespace {

// A name a shell can take as one candidate: a line of its own, no tab to split it.
bool Offerable(const std::string& name) {
  return !name.empty() && std::none_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// The shell puts a candidate on the command line as it is, so what the cluster lists must be an
// object name: a blank, "$(...)", a leading "-" or an escape sequence could change what the line
// does.
bool IsObjectName(const std::string& name) { return net::IsDns1123Subdomain(name); }
bool IsNamespaceName(const std::string& name) { return net::IsDns1123Label(name); }

// The candidates of the list that `request` (a GET on a collection) answers, as `query` picks
// them; nothing on any failure. Within `limit` from the start, the answer's decoding included.
std::vector<std::string> ListNames(kube::client::ClientConfigLoader& loader, std::chrono::milliseconds limit,
                                   const std::function<kube::rest::Request(kube::rest::RESTClient&)>& request,
                                   CandidateQuery query) {
  query.deadline = text::DeadlineAfter(std::chrono::steady_clock::now(), limit);
  query.max_candidates = cli::kMaxCompletionCandidates;
  auto config = loader.ClientConfig();
  if (!config) return {};
  config->transport.user_agent = UserAgent();
  // A shell waits for this answer on every Tab: a slow cluster gets nothing offered, not a
  // frozen prompt.
  config->transport.stall_timeout = std::min(config->transport.stall_timeout, limit);
  auto clientset = kube::client::Clientset::New(*config, loader.environment());
  if (!clientset) return {};
  auto left = std::chrono::ceil<std::chrono::milliseconds>(query.deadline - std::chrono::steady_clock::now());
  if (left <= std::chrono::milliseconds(0)) return {};
  auto result = request((*clientset)->rest()).Timeout(left).MaxBodyBytes(kMaxListBytes).Do();
  if (result.error) return {};
  return ListCandidates(result.body, query).value_or(std::vector<std::string>());
}

}  // namespace

std::vector<std::string> CompleteVMNames(kube::client::ClientConfigLoader& loader, std::chrono::milliseconds limit,
                                         const cli::Args& args, const std::string& to_complete) {
  if (!args.empty()) return {};  // web-console takes one name
  auto ns = loader.Namespace();
  if (!ns || ns->empty()) return {};
  // Each name with its power state, which zsh and fish show beside it: a machine that is off is
  // the one that always fails.
  return ListNames(loader, limit,
                   [&](kube::rest::RESTClient& rest) {
                     return rest.Get()
                         .AbsPath({fmt::format("/apis/{}", api::v1alpha2::vmAPIGroup), api::v1alpha2::kVersion})
                         .Namespace(*ns)
                         .Resource(api::v1alpha2::kResourceVirtualMachines);
                   },
                   {.prefix = to_complete, .valid = IsObjectName, .description = std::pair{"spec", "powerState"}});
}

std::vector<std::string> CompleteNamespaces(kube::client::ClientConfigLoader& loader, std::chrono::milliseconds limit,
                                            const std::string& to_complete) {
  std::set<std::string> names;
  if (auto raw = loader.RawConfig()) {
    for (const auto& [name, context] : raw->contexts) {
      if (IsNamespaceName(context.namespace_) && context.namespace_.starts_with(to_complete)) {
        names.insert(context.namespace_);
      }
    }
  }
  // A user who may not list namespaces still gets those of the kubeconfig.
  for (auto& name : ListNames(loader, limit,
                              [](kube::rest::RESTClient& rest) {
                                return rest.Get().AbsPath({"/api", "v1"}).Resource("namespaces");
                              },
                              {.prefix = to_complete, .valid = IsNamespaceName, .description = std::nullopt})) {
    names.insert(std::move(name));
  }
  return {names.begin(), names.end()};
}

std::vector<std::string> CompleteKubeconfigNames(kube::client::ClientConfigLoader& loader, KubeconfigEntry entry) {
  auto raw = loader.RawConfig();
  if (!raw) return {};
  std::vector<std::string> names;
  auto collect = [&](const auto& entries) {
    for (const auto& [name, value] : entries) {
      if (Offerable(name)) names.push_back(name);
    }
  };
  switch (entry) {
    case KubeconfigEntry::kContext:
      collect(raw->contexts);
      break;
    case KubeconfigEntry::kCluster:
      collect(raw->clusters);
      break;
    case KubeconfigEntry::kUser:
      collect(raw->users);
      break;
  }
  return names;
}

}  // namespace orx::vm
