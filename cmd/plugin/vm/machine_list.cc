#include "cmd/plugin/vm/machine_list.h"

#include <fmt/format.h>

#include <algorithm>
#include <tuple>

#include "api/v1alpha2/codec.h"
#include "api/v1alpha2/group_version.h"
#include "api/v1alpha2/virtual_machine.h"
#include "cmd/plugin/vm/user_agent.h"
#include "platform/kube/client/clientset.h"
#include "platform/kube/client/resource_query.h"
#include "platform/net/dns_name.h"

namespace orx::vm {

namespace v1alpha2 = api::v1alpha2;

errors::Result<std::vector<MachineSummary>> ListMachines(const kube::rest::RESTClient& rest,
                                                         const MachineListQuery& query) {
  auto request = rest.Get().AbsPath({fmt::format("/apis/{}", v1alpha2::vmAPIGroup), v1alpha2::kVersion});
  if (!query.namespace_name.empty()) request.Namespace(query.namespace_name);
  request.Resource(v1alpha2::kResourceVirtualMachines);
  if (!query.name.empty()) request.Param("fieldSelector", kube::client::NameFieldSelector(query.name));
  if (query.max_items > 0) request.Param("limit", std::to_string(query.max_items));
  auto result = request.Timeout(query.time_limit).MaxBodyBytes(kMaxListBytes).Do();
  if (result.error) return errors::Fail(*result.error);

  auto list = v1alpha2::ParseJson(result.body);
  if (!list) return errors::Fail(list.error());
  if (!list->is_object() || !list->contains("items") || !(*list)["items"].is_array()) {
    return errors::Fail("the list of virtual machines has no items");
  }
  std::vector<MachineSummary> machines;
  for (const auto& item : (*list)["items"]) {
    v1alpha2::VirtualMachine vm;
    if (!v1alpha2::FromJson(item, "", &vm) || !net::IsDns1123Subdomain(vm.metadata.name)) continue;
    machines.push_back(
        MachineSummary{vm.metadata.name, vm.metadata.namespace_, vm.spec.power_state, vm.IsPoweredOff()});
  }
  std::sort(machines.begin(), machines.end(), [](const MachineSummary& a, const MachineSummary& b) {
    return std::tie(a.namespace_name, a.name) < std::tie(b.namespace_name, b.name);
  });
  return machines;
}

errors::Result<std::vector<MachineSummary>> ListMachines(kube::client::ClientConfigLoader& loader,
                                                         const MachineListQuery& query) {
  auto config = loader.ClientConfig();
  if (!config) return errors::Fail(config.error());
  config->transport.user_agent = UserAgent();
  // A person (or a shell) waits for this answer: a slow cluster ends the wait, not the limit.
  config->transport.stall_timeout = std::min(config->transport.stall_timeout, query.time_limit);
  auto clientset = kube::client::Clientset::New(*config, loader.environment());
  if (!clientset) return errors::Fail(clientset.error());
  return ListMachines((*clientset)->rest(), query);
}

}  // namespace orx::vm
