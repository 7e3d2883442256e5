#include <fmt/format.h>

#include "tools/devcluster/http_answers.h"
#include "tools/devcluster/resource_routes.h"
#include "tools/devcluster/route_faults.h"

namespace orx::devcluster {

void AddMachineRoutes(httplib::Server& server, ClusterState& state) {
  const std::string base = fmt::format("/apis/{}/namespaces/([^/]+)/{}", kGroupVersion, kMachines);

  server.Get(base, [&state](const httplib::Request& req, httplib::Response& res) {
    std::string ns = req.matches[1];
    if (int code = state.global_faults.StatusFor(Route::kMachineList)) {
      return WriteInjectedError(res, state.global_faults, InjectedFault(code, "list", kMachines, "", ns));
    }
    if (!state.MayUse(ns)) return WriteError(res, Forbidden("list", kMachines, "", ns));
    Json items = Json::array();
    for (auto& m : state.machines.List(ns)) items.push_back(std::move(m));
    for (const auto& name : state.global_faults.list_names) {
      items.push_back({{"kind", "VirtualMachine"},
                       {"apiVersion", kGroupVersion},
                       {"metadata", {{"name", name}, {"namespace", ns}}},
                       {"spec", {{"powerState", "PoweredOn"}}}});
    }
    WriteJson(res, 200,
              {{"kind", "VirtualMachineList"},
               {"apiVersion", kGroupVersion},
               {"metadata", {{"resourceVersion", std::to_string(state.store.CurrentVersion())}}},
               {"items", items}});
  });

  server.Get(base + "/([^/]+)", [&state](const httplib::Request& req, httplib::Response& res) {
    std::string ns = req.matches[1], name = req.matches[2];
    Faults faults = state.machines.FaultsFor(state.global_faults, ns, name);
    if (int code = faults.StatusFor(Route::kMachineGet)) {
      return WriteInjectedError(res, faults, InjectedFault(code, "get", kMachines, name, ns));
    }
    if (!state.MayUse(ns)) return WriteError(res, Forbidden("get", kMachines, name, ns));
    const Machine* m = state.machines.Find(ns, name);
    if (m == nullptr) return WriteError(res, NotFound(kMachines, name));
    WriteJson(res, 200, m->object);
  });

  server.Get(fmt::format("/apis/{}/{}", kGroupVersion, kMachines), [](const httplib::Request&, httplib::Response& res) {
    WriteError(res, Forbidden("list", kMachines, "", ""));
  });
}

}  // namespace orx::devcluster
