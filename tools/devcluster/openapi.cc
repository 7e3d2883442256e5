/*
 * Builds the OpenAPI index and the group's document once, when the routes are added, and serves
 * those same values for every request. GroupDocument puts together the paths from Operation and
 * the schemas from ObjectSchema; both carry the group, version and kind made by Gvk, by which
 * Kubernetes clients find what belongs to a kind. Nothing is read from the cluster state, so the
 * answers do not change while the server runs.
 */
#include "tools/devcluster/openapi.h"

#include <fmt/format.h>

#include "tools/devcluster/http_answers.h"

namespace orx::devcluster {
namespace {

Json Gvk(const char* kind) { return {{"group", kGroup}, {"version", kVersion}, {"kind", kind}}; }

Json StringProperties(std::initializer_list<const char*> names) {
  // Starting from an object makes an empty name list come out as {} and not as null.
  Json props = Json::object();
  for (const char* n : names) props[n] = {{"type", "string"}};
  return props;
}

// The kind tag is an array in a schema, while Operation gives it as a single object; Kubernetes
// clients expect this difference.
Json ObjectSchema(const char* kind, const char* description, Json spec, Json status) {
  return {{"type", "object"},
          {"description", description},
          {"properties",
           {{"apiVersion", {{"type", "string"}}},
            {"kind", {{"type", "string"}}},
            {"metadata", {{"type", "object"}}},
            {"spec", std::move(spec)},
            {"status", std::move(status)}}},
          {"x-kubernetes-group-version-kind", Json::array({Gvk(kind)})}};
}

Json Operation(const char* kind, const char* action, bool with_field_validation) {
  // Made an array at once, so that an operation without parameters shows [] and not null.
  Json params = Json::array();
  if (with_field_validation) {
    params.push_back(
        {{"name", "fieldValidation"}, {"in", "query"}, {"schema", {{"type", "string"}, {"uniqueItems", true}}}});
  }
  return {{"parameters", params},
          {"responses", {{"200", {{"description", "OK"}}}}},
          {"x-kubernetes-action", action},
          {"x-kubernetes-group-version-kind", Gvk(kind)}};
}

Json GroupDocument() {
  // fmt turns the doubled braces into single ones, so the path holds a literal `{namespace}`. The
  // `{name}` parts below are joined as plain strings and need no doubling.
  std::string ns_base = fmt::format("/apis/{}/namespaces/{{namespace}}/", kGroupVersion);
  Json paths = Json::object();
  // Both reads are HTTP GET; the action tells them apart, "list" on the collection path and "get"
  // on the path with a name.
  paths[ns_base + kMachines] = {{"get", Operation("VirtualMachine", "list", false)}};
  paths[ns_base + kMachines + "/{name}"] = {{"get", Operation("VirtualMachine", "get", false)}};
  paths[ns_base + kRequests] = {{"get", Operation("VirtualMachineWebConsoleRequest", "list", false)},
                                {"post", Operation("VirtualMachineWebConsoleRequest", "post", true)}};
  // Clients look for the parameter on the patch operation of a kind.
  paths[ns_base + kRequests + "/{name}"] = {{"get", Operation("VirtualMachineWebConsoleRequest", "get", false)},
                                            {"delete", Operation("VirtualMachineWebConsoleRequest", "delete", false)},
                                            {"patch", Operation("VirtualMachineWebConsoleRequest", "patch", true)}};
  Json request_spec = {{"type", "object"},
                       {"required", Json::array({"name", "publicKey"})},
                       {"properties", StringProperties({"name", "publicKey"})}};
  Json request_status = {{"type", "object"}, {"properties", StringProperties({"response", "expiryTime", "proxyAddr"})}};
  // These keys spell out the version, so they do not follow a change of kVersion as the kind tags
  // do.
  Json schemas = {
      {"dev.orx.vm.v1alpha2.VirtualMachine",
       ObjectSchema("VirtualMachine", "A virtual machine.",
                    {{"type", "object"}, {"properties", StringProperties({"powerState"})}},
                    {{"type", "object"}, {"properties", StringProperties({"powerState"})}})},
      {"dev.orx.vm.v1alpha2.VirtualMachineWebConsoleRequest",
       ObjectSchema("VirtualMachineWebConsoleRequest", "A request for a one-time web console URL of a virtual machine.",
                    request_spec, request_status)}};
  return {{"openapi", "3.0.0"},
          {"info", {{"title", "devcluster"}, {"version", kVersion}}},
          {"paths", paths},
          {"components", {{"schemas", schemas}}}};
}

}  // namespace

void AddOpenApiRoutes(httplib::Server& server, ClusterState&) {
  std::string group_path = fmt::format("/openapi/v3/apis/{}", kGroupVersion);
  // The key has no leading slash, but the URL has one. Routes are matched without the query
  // string, so a request with `?hash=1` still reaches the handler of `group_path`.
  Json index = {{"paths", {{fmt::format("apis/{}", kGroupVersion), {{"serverRelativeURL", group_path + "?hash=1"}}}}}};
  server.Get("/openapi/v3", [index](const httplib::Request&, httplib::Response& res) { WriteJson(res, 200, index); });
  Json document = GroupDocument();
  // The handler captures its own copy, because the local document is gone once this function
  // returns.
  server.Get(group_path,
             [document](const httplib::Request&, httplib::Response& res) { WriteJson(res, 200, document); });
}

}  // namespace orx::devcluster
