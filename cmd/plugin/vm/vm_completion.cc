#include "cmd/plugin/vm/vm_completion.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "api/v1alpha2/group_version.h"
#include "cmd/plugin/vm/user_agent.h"
#include "platform/kube/client/clientset.h"
#include "platform/net/dns_name.h"
#include "platform/text/json_decode.h"

namespace orx::vm {

std::vector<std::string> completeVMNames(kube::client::ClientConfigLoader& loader, std::chrono::milliseconds limit,
                                         const cli::Args& args, const std::string& to_complete) {
  if (!args.empty()) return {};  // web-console takes one name
  auto config = loader.ClientConfig();
  auto ns = loader.Namespace();
  if (!config || !ns || ns->empty()) return {};
  config->user_agent = userAgent();
  // A shell waits for this answer on every Tab: a slow cluster gets nothing offered, not a
  // frozen prompt.
  config->stall_timeout = std::min(config->stall_timeout, limit);
  auto clientset = kube::client::Clientset::New(*config, loader.environment());
  if (!clientset) return {};
  auto result = (*clientset)
                    ->rest()
                    .Get()
                    .AbsPath({fmt::format("/apis/{}", api::v1alpha2::vmAPIGroup), api::v1alpha2::kVersion})
                    .Namespace(*ns)
                    .Resource(api::v1alpha2::kResourceVirtualMachines)
                    .Timeout(limit)
                    .Do();
  if (result.error) return {};
  auto list = text::DecodeJson(result.body).value_or(nlohmann::json());
  if (!list.is_object() || !list.contains("items") || !list["items"].is_array()) return {};
  std::vector<std::string> names;
  for (const auto& item : list["items"]) {
    if (!item.is_object() || !item.contains("metadata") || !item["metadata"].is_object()) continue;
    const auto& name = item["metadata"].value("name", nlohmann::json());
    // The shell puts a candidate on the command line as it is: anything but an object name
    // (a blank, "$(...)", a leading "-", an escape sequence) could change what the line does.
    if (!name.is_string() || !net::IsDns1123Subdomain(name.get<std::string>())) continue;
    if (name.get<std::string>().starts_with(to_complete)) names.push_back(name.get<std::string>());
  }
  return names;
}

}  // namespace orx::vm
