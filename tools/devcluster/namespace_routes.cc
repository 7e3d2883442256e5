/*
 * Answers the list of namespaces and the read of a single one. No namespace is stored: the objects
 * are made for each request from the names the token may use, so an allowed namespace exists by
 * being allowed, and any other name gets a 403 and not a 404.
 */
#include <fmt/format.h>

#include "tools/devcluster/http_answers.h"
#include "tools/devcluster/resource_routes.h"

namespace orx::devcluster {
namespace {

Json NamespaceObject(const std::string& name) {
  return {{"kind", "Namespace"},
          {"apiVersion", "v1"},
          {"metadata", {{"name", name}}},
          {"spec", {{"finalizers", Json::array({"kubernetes"})}}},
          {"status", {{"phase", "Active"}}}};
}

// The name is quoted in the message only when there is one: for `dev` it begins `namespaces "dev"
// is forbidden`, for an empty name `namespaces is forbidden`.
ApiError NamespaceForbidden(const std::string& verb, const std::string& name) {
  return {403, "Forbidden",
          fmt::format(
              "namespaces{} is forbidden: User \"devcluster-user\" cannot {} resource \"namespaces\" in API group \"\" "
              "at the cluster scope",
              name.empty() ? "" : fmt::format(" \"{}\"", name), verb),
          Json{{"name", name}, {"kind", "namespaces"}}};
}

}  // namespace

void AddNamespaceRoutes(httplib::Server& server, ClusterState& state) {
  // The token sees the namespaces it may use, and no others.
  server.Get("/api/v1/namespaces", [&state](const httplib::Request&, httplib::Response& res) {
    Json items = Json::array();
    for (const auto& ns : state.allowed_namespaces) items.push_back(NamespaceObject(ns));
    WriteJson(res, 200,
              {{"kind", "NamespaceList"},
               {"apiVersion", "v1"},
               {"metadata", {{"resourceVersion", std::to_string(state.store.CurrentVersion())}}},
               {"items", items}});
  });
  server.Get("/api/v1/namespaces/([^/]+)", [&state](const httplib::Request& req, httplib::Response& res) {
    std::string name = req.matches[1];
    // The right to use the name is the only test; there is no separate check that it exists.
    if (!state.MayUse(name)) return WriteError(res, NamespaceForbidden("get", name));
    WriteJson(res, 200, NamespaceObject(name));
  });
}

}  // namespace orx::devcluster
