/*
 * Answers reads of virtual machines: the list of one namespace, a single machine, and the list
 * across all namespaces. Each handler first looks for an injected fault, then checks the token's
 * right, and only then reads the catalog, so a fault takes precedence over a refusal. Both lists
 * end in WriteMachineList, which applies the field selector. The handlers keep a reference to
 * `state`, which must outlive the server.
 */
#include <fmt/format.h>

#include <optional>

#include "tools/devcluster/http_answers.h"
#include "tools/devcluster/resource_routes.h"
#include "tools/devcluster/route_faults.h"

namespace orx::devcluster {
namespace {

// The name a fieldSelector of the form metadata.name=NAME asks for (its "\" escapes undone);
// empty for no selector, none for a selector of another form.
std::optional<std::string> SelectedName(const httplib::Request& req) {
  const std::string selector = req.get_param_value("fieldSelector");
  if (selector.empty()) return std::string();
  constexpr std::string_view kPrefix = "metadata.name=";
  if (!selector.starts_with(kPrefix)) return std::nullopt;
  std::string name;
  for (std::size_t i = kPrefix.size(); i < selector.size(); ++i) {
    // Drops the backslash and takes the next character as it is, so `a\,b` becomes `a,b`; a lone
    // backslash at the end is kept.
    if (selector[i] == '\\' && i + 1 < selector.size()) ++i;
    name += selector[i];
  }
  return name;
}

// The list answer of `machines`, those of the selected name alone when one is asked for.
void WriteMachineList(const httplib::Request& req, httplib::Response& res, const ClusterState& state,
                      std::vector<Json> machines, const std::string& ns) {
  auto name = SelectedName(req);
  if (!name) return WriteError(res, BadRequest("unable to parse requested fieldSelector: only metadata.name is known"));
  Json items = Json::array();
  for (auto& m : machines) {
    // Moving is fine here: `machines` holds copies made by the catalog, whose own objects stay
    // whole.
    if (name->empty() || m["metadata"].value("name", "") == *name) items.push_back(std::move(m));
  }
  // These names come from the fault settings and are added after the filter, so a selector does
  // not hide them. They exist in the list answer alone and are not put in the catalog. An
  // all-namespaces list has no namespace to give them, hence "default".
  for (const auto& extra : state.global_faults.list_names) {
    items.push_back({{"kind", "VirtualMachine"},
                     {"apiVersion", kGroupVersion},
                     {"metadata", {{"name", extra}, {"namespace", ns.empty() ? "default" : ns}}},
                     {"spec", {{"powerState", "PoweredOn"}}}});
  }
  WriteJson(res, 200,
            {{"kind", "VirtualMachineList"},
             {"apiVersion", kGroupVersion},
             {"metadata", {{"resourceVersion", std::to_string(state.store.CurrentVersion())}}},
             {"items", items}});
}

}  // namespace

void AddMachineRoutes(httplib::Server& server, ClusterState& state) {
  // Each group matches one path segment, and the server matches the whole path, so the list
  // pattern does not catch the path of a single machine.
  const std::string base = fmt::format("/apis/{}/namespaces/([^/]+)/{}", kGroupVersion, kMachines);

  server.Get(base, [&state](const httplib::Request& req, httplib::Response& res) {
    std::string ns = req.matches[1];
    // A status of 0 means that no fault applies, and the request goes on.
    if (int code = state.global_faults.StatusFor(Route::kMachineList)) {
      return WriteInjectedError(res, state.global_faults, InjectedFault(code, "list", kMachines, "", ns));
    }
    if (!state.MayUse(ns)) return WriteError(res, Forbidden("list", kMachines, "", ns));
    WriteMachineList(req, res, state, state.machines.List(ns), ns);
  });

  server.Get(base + "/([^/]+)", [&state](const httplib::Request& req, httplib::Response& res) {
    std::string ns = req.matches[1], name = req.matches[2];
    // An unknown machine still gets the global faults, so such a fault is answered before the 404
    // below.
    Faults faults = state.machines.FaultsFor(state.global_faults, ns, name);
    if (int code = faults.StatusFor(Route::kMachineGet)) {
      return WriteInjectedError(res, faults, InjectedFault(code, "get", kMachines, name, ns));
    }
    // The right is checked before the lookup, so a refused namespace gives the same answer whether
    // or not the machine exists.
    if (!state.MayUse(ns)) return WriteError(res, Forbidden("get", kMachines, name, ns));
    const Machine* m = state.machines.Find(ns, name);
    if (m == nullptr) return WriteError(res, NotFound(kMachines, name));
    WriteJson(res, 200, m->object);
  });

  // Across all namespaces: a cluster role's right, refused unless the token has it.
  server.Get(fmt::format("/apis/{}/{}", kGroupVersion, kMachines),
             [&state](const httplib::Request& req, httplib::Response& res) {
               if (int code = state.global_faults.StatusFor(Route::kMachineList)) {
                 return WriteInjectedError(res, state.global_faults, InjectedFault(code, "list", kMachines, "", ""));
               }
               // This right is a switch of its own: being allowed in some namespaces, however
               // many, does not grant it.
               if (!state.cluster_wide_list) return WriteError(res, Forbidden("list", kMachines, "", ""));
               WriteMachineList(req, res, state, state.machines.ListAll(), "");
             });
}

}  // namespace orx::devcluster
