#include "cmd/plugin/vm/machine_list.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "api/v1alpha2/group_version.h"
#include "platform/kube/client/resource_query.h"
#include "platform/text/json_decode.h"

namespace orx::vm {
namespace {

std::string Text(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return "";
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

errors::Result<std::vector<ListedMachine>> ListMachines(const kube::rest::RESTClient& rest,
                                                        const MachineListQuery& query) {
  namespace v1alpha2 = api::v1alpha2;
  auto request = rest.Get().AbsPath({fmt::format("/apis/{}", v1alpha2::vmAPIGroup), v1alpha2::kVersion});
  if (!query.namespace_name.empty()) request.Namespace(query.namespace_name);
  request.Resource(v1alpha2::kResourceVirtualMachines);
  if (!query.name.empty()) request.Param("fieldSelector", kube::client::NameFieldSelector(query.name));
  if (query.max_items > 0) request.Param("limit", std::to_string(query.max_items));
  auto result = request.Timeout(query.time_limit).Do();
  if (result.error) return errors::Fail(*result.error);
  auto list = text::DecodeJson(result.body).value_or(nlohmann::json());
  if (!list.is_object() || !list.contains("items") || !list["items"].is_array()) {
    return errors::Fail("the virtual machine list of the API server holds no items");
  }
  std::vector<ListedMachine> machines;
  for (const auto& item : list["items"]) {
    if (!item.is_object()) continue;
    const auto metadata = item.value("metadata", nlohmann::json());
    ListedMachine m{Text(metadata, "namespace"), Text(metadata, "name"),
                    Text(item.value("spec", nlohmann::json()), "powerState")};
    if (m.name.empty() || m.namespace_name.empty()) continue;
    machines.push_back(std::move(m));
  }
  return machines;
}

}  // namespace orx::vm
