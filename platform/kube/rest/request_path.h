// Request paths of the API: a prefix, then namespaces/NS, the resource (lower-cased) and a name,
// each checked before anything is sent, and a query.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors/error.h"

namespace orx::kube::rest {

class RequestPath {
 public:
  // The segments joined with "/" and cleaned of "." and ".." ("/apis/vm.orx.dev", "v1alpha2").
  RequestPath& Prefix(std::initializer_list<std::string_view> segments);
  // Adds "namespaces/NS"; an empty namespace adds nothing (a cluster-wide request).
  RequestPath& Namespace(std::string_view ns);
  // The resource type's plural, lowered to lower case: "VirtualMachines" goes out as "virtualmachines".
  RequestPath& Resource(std::string_view resource);
  RequestPath& Name(std::string_view name);
  RequestPath& Param(std::string_view key, std::string_view value);

  // "/apis/g/v/namespaces/ns/res/name?k=v", segments percent-escaped, parameters sorted by key;
  // or the first fault: a name that is empty, "." or "..", or contains "/" or "%"
  // (`resource name may not contain "/"`).
  errors::Result<std::string> Build() const;

  const std::string& resource() const { return resource_; }
  const std::string& name() const { return name_; }

 private:
  void Check(std::string_view what, std::string_view value, bool allow_empty);

  std::string prefix_ = "/";
  std::string namespace_;
  std::string resource_;
  std::string name_;
  std::vector<std::pair<std::string, std::string>> params_;
  std::optional<errors::Error> error_;
};

// The faults of one path segment, as the standard client words them; none when it is usable.
std::optional<errors::Error> CheckPathSegment(std::string_view what, std::string_view value);

}  // namespace orx::kube::rest
