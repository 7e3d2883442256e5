// A query for objects of a resource type named as people type it: the type is looked up in the
// server's discovery documents (case-insensitive plural), then one named object is watched.
//
//   ResourceQuery query(*clientset);
//   query.Namespace(ns).ResourceType("VirtualMachineWebConsoleRequests").Name(name);
//   auto mapping = query.Mapping();            // fails for a type the server does not have
//   auto watch = query.Watch(resource_version);
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/errors/error.h"
#include "platform/kube/client/clientset.h"
#include "platform/kube/discovery/discovery.h"
#include "platform/kube/rest/watch.h"

namespace orx::kube::client {

class ResourceQuery {
 public:
  explicit ResourceQuery(Clientset& clientset) : clientset_(clientset) {}

  // Ignored for a type that is not namespaced.
  ResourceQuery& Namespace(std::string ns);
  ResourceQuery& ResourceType(std::string type);
  ResourceQuery& Name(std::string name);

  // The resource type, by discovery (kept after the first success).
  errors::Result<discovery::ResourceMapping> Mapping();

  // Watches the one named object from `resource_version`: a GET on the type's collection with
  // fieldSelector=metadata.name=NAME, resourceVersion and watch=true. The server sends every
  // change after that version. The watch, its headers included, ends within `time_limit` (zero:
  // no limit but the configuration's).
  errors::Result<std::unique_ptr<rest::Watch>> Watch(std::string_view resource_version,
                                                     std::chrono::milliseconds time_limit = {});

 private:
  Clientset& clientset_;
  std::string namespace_;
  std::string type_;
  std::string name_;
  std::optional<discovery::ResourceMapping> mapping_;
};

// "metadata.name=NAME" with "\", "," and "=" in the value escaped by a backslash.
std::string NameFieldSelector(std::string_view name);

}  // namespace orx::kube::client
