#include "cmd/plugin/vm/vm_completion.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "api/v1alpha2/group_version.h"
#include "cmd/plugin/vm/user_agent.h"
#include "platform/kube/client/clientset.h"
#include "platform/net/dns_name.h"
#include "platform/text/json_decode.h"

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

// The metadata.name of each item of the list that `request` (a GET on a collection) answers that
// `valid` accepts; nothing on any failure.
std::vector<std::string> ListNames(kube::client::ClientConfigLoader& loader, std::chrono::milliseconds limit,
                                   const std::function<kube::rest::Request(kube::rest::RESTClient&)>& request,
                                   bool (*valid)(const std::string&)) {
  auto config = loader.ClientConfig();
  if (!config) return {};
  config->user_agent = UserAgent();
  // A shell waits for this answer on every Tab: a slow cluster gets nothing offered, not a
  // frozen prompt.
  config->stall_timeout = std::min(config->stall_timeout, limit);
  auto clientset = kube::client::Clientset::New(*config, loader.environment());
  if (!clientset) return {};
  auto result = request((*clientset)->rest()).Timeout(limit).Do();
  if (result.error) return {};
  auto list = text::DecodeJson(result.body).value_or(nlohmann::json());
  if (!list.is_object() || !list.contains("items") || !list["items"].is_array()) return {};
  std::vector<std::string> names;
  for (const auto& item : list["items"]) {
    if (!item.is_object() || !item.contains("metadata") || !item["metadata"].is_object()) continue;
    const auto& name = item["metadata"].value("name", nlohmann::json());
    if (name.is_string() && valid(name.get<std::string>())) names.push_back(name.get<std::string>());
  }
  return names;
}

}  // namespace

std::vector<std::string> CompleteVMNames(kube::client::ClientConfigLoader& loader, std::chrono::milliseconds limit,
                                         const cli::Args& args, const std::string& to_complete) {
  if (!args.empty()) return {};  // web-console takes one name
  auto ns = loader.Namespace();
  if (!ns || ns->empty()) return {};
  auto names = ListNames(
      loader, limit,
      [&](kube::rest::RESTClient& rest) {
        return rest.Get()
            .AbsPath({fmt::format("/apis/{}", api::v1alpha2::vmAPIGroup), api::v1alpha2::kVersion})
            .Namespace(*ns)
            .Resource(api::v1alpha2::kResourceVirtualMachines);
      },
      IsObjectName);
  std::erase_if(names, [&](const std::string& name) { return !name.starts_with(to_complete); });
  return names;
}

std::vector<std::string> CompleteNamespaces(kube::client::ClientConfigLoader& loader, std::chrono::milliseconds limit) {
  std::set<std::string> names;
  if (auto raw = loader.RawConfig()) {
    for (const auto& [name, context] : raw->contexts) {
      if (IsNamespaceName(context.namespace_)) names.insert(context.namespace_);
    }
  }
  // A user who may not list namespaces still gets those of the kubeconfig.
  for (auto& name : ListNames(
           loader, limit,
           [](kube::rest::RESTClient& rest) {
             return rest.Get().AbsPath({"/api", "v1"}).Resource("namespaces");
           },
           IsNamespaceName)) {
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
