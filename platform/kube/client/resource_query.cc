/*
 * Turns a type name as typed and an object name into a watch on that one object. The setters only
 * store values; Watch() then resolves the type through Mapping(), which keeps a successful answer,
 * and builds the collection's path and query from it. A failed step returns its error before the
 * watch is started.
 */
#include "platform/kube/client/resource_query.h"

#include "platform/kube/rest/request_path.h"

namespace orx::kube::client {

std::string NameFieldSelector(std::string_view name) {
  std::string out = "metadata.name=";
  for (char c : name) {
    // A bare comma would begin a second selector term, so a,b is sent as a\,b.
    if (c == '\\' || c == ',' || c == '=') out += '\\';
    out += c;
  }
  return out;
}

ResourceQuery& ResourceQuery::Namespace(std::string ns) {
  namespace_ = std::move(ns);
  return *this;
}

ResourceQuery& ResourceQuery::ResourceType(std::string type) {
  type_ = std::move(type);
  // The kept mapping belongs to the old type; Mapping() would otherwise return it for the new one.
  mapping_.reset();
  return *this;
}

ResourceQuery& ResourceQuery::Name(std::string name) {
  name_ = std::move(name);
  return *this;
}

errors::Result<discovery::ResourceMapping> ResourceQuery::Mapping() {
  if (mapping_) return *mapping_;
  if (type_.empty()) return errors::Fail("no resource type given");
  auto mapping = clientset_.discovery().ResourceFor(type_);
  if (!mapping) return mapping;
  mapping_ = *mapping;
  return mapping;
}

errors::Result<std::unique_ptr<rest::Watch>> ResourceQuery::Watch(std::string_view resource_version,
                                                                  std::chrono::milliseconds time_limit) {
  auto mapping = Mapping();
  if (!mapping) return errors::Fail(mapping.error());
  if (auto fault = rest::CheckPathSegment("resource name", name_)) return errors::Fail(*fault);
  rest::RequestPath path;
  path.Prefix({mapping->PathPrefix()}).Namespace(mapping->namespaced ? namespace_ : "").Resource(mapping->resource);
  path.Param("fieldSelector", NameFieldSelector(name_));
  // Left out when empty, so the server begins with the object's current state.
  if (!resource_version.empty()) path.Param("resourceVersion", resource_version);
  path.Param("watch", "true");
  auto built = path.Build();
  if (!built) return errors::Fail(built.error());
  transport::HttpRequest request;
  request.path = std::move(*built);
  request.time_limit = time_limit;
  return rest::Watch::Start(clientset_.rest().transport(), request);
}

}  // namespace orx::kube::client
