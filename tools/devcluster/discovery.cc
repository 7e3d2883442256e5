#include "tools/devcluster/discovery.h"

#include <fmt/format.h>

#include "tools/devcluster/http_answers.h"
#include "tools/devcluster/route_faults.h"

namespace orx::devcluster {
namespace {

Json GroupVersion() { return {{"groupVersion", kGroupVersion}, {"version", kVersion}}; }

Json Group() {
  return {{"name", kGroup}, {"versions", Json::array({GroupVersion()})}, {"preferredVersion", GroupVersion()}};
}

Json Resource(const char* plural, const char* singular, const char* kind, const char* short_name,
              std::initializer_list<const char*> verbs, bool namespaced = true) {
  Json v = Json::array();
  for (const char* verb : verbs) v.push_back(verb);
  Json r = {{"name", plural},
            {"singularName", singular},
            {"namespaced", namespaced},
            {"kind", kind},
            {"verbs", v},
            {"shortNames", Json::array({short_name})}};
  if (namespaced) r["categories"] = Json::array({"all"});
  return r;
}

// Serves `body` unless a discovery fault replaces it.
httplib::Server::Handler Serve(ClusterState& state, Json body) {
  return [&state, body](const httplib::Request& req, httplib::Response& res) {
    if (int code = state.global_faults.StatusFor(Route::kDiscovery)) {
      WriteInjectedError(
          res, state.global_faults,
          code == 403   ? ApiError{403, "Forbidden",
                                 fmt::format("forbidden: User \"devcluster-user\" cannot get path \"{}\"", req.path),
                                 Json::object()}
          : code == 404 ? PathNotFound()
                        : InternalError("injected fault"));
      return;
    }
    WriteJson(res, 200, body);
  };
}

}  // namespace

void AddDiscoveryRoutes(httplib::Server& server, ClusterState& state) {
  server.Get("/version", [](const httplib::Request&, httplib::Response& res) {
    WriteJson(res, 200,
              {{"major", "1"},
               {"minor", "30"},
               {"gitVersion", "v1.30.0"},
               {"gitCommit", "devcluster"},
               {"gitTreeState", "clean"},
               {"buildDate", "2024-04-17T00:00:00Z"},
               {"goVersion", "go1.22.2"},
               {"compiler", "gc"},
               {"platform", "linux/amd64"}});
  });
  std::string self = fmt::format("127.0.0.1:{}", state.port);
  server.Get("/api", Serve(state, {{"kind", "APIVersions"},
                                   {"versions", Json::array({"v1"})},
                                   {"serverAddressByClientCIDRs",
                                    Json::array({Json{{"clientCIDR", "0.0.0.0/0"}, {"serverAddress", self}}})}}));
  server.Get("/api/v1", Serve(state, {{"kind", "APIResourceList"},
                                      {"groupVersion", "v1"},
                                      {"resources", Json::array({Resource("namespaces", "namespace", "Namespace", "ns",
                                                                          {"get", "list"}, false)})}}));
  server.Get("/apis",
             Serve(state, {{"kind", "APIGroupList"}, {"apiVersion", "v1"}, {"groups", Json::array({Group()})}}));
  Json group = Json{{"kind", "APIGroup"}, {"apiVersion", "v1"}};
  group.update(Group());
  server.Get(fmt::format("/apis/{}", kGroup), Serve(state, group));
  server.Get(
      fmt::format("/apis/{}", kGroupVersion),
      Serve(state,
            {{"kind", "APIResourceList"},
             {"apiVersion", "v1"},
             {"groupVersion", kGroupVersion},
             {"resources",
              Json::array({Resource(kMachines, "virtualmachine", "VirtualMachine", "vm", {"get", "list"}),
                           Resource(kRequests, "virtualmachinewebconsolerequest", "VirtualMachineWebConsoleRequest",
                                    "wcr", {"create", "delete", "get", "list", "watch"})})}}));
}

}  // namespace orx::devcluster
