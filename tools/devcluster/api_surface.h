// The API surface the cluster announces in discovery: that of a current Kubernetes release with
// a handful of common add-ons installed, 40 group versions in all, in the order a real server
// lists them (built-in groups by priority, then custom resources by group name, then an
// aggregated API). Only the machines' group is served beyond discovery.
#pragma once

#include <string>
#include <vector>

namespace orx::devcluster {

struct ServedSubresource {
  std::string name;                  // "status"
  std::string group, version, kind;  // of its answers
  std::vector<std::string> verbs;
};

struct ServedResource {
  std::string plural;
  std::string singular;
  std::string kind;
  bool namespaced = true;
  std::vector<std::string> verbs;
  std::vector<std::string> short_names;
  std::vector<std::string> categories;
  std::vector<ServedSubresource> subresources;
};

struct ServedVersion {
  std::string version;
  std::vector<ServedResource> resources;
};

struct ServedGroup {
  std::string name;                     // "" for the core group
  std::vector<ServedVersion> versions;  // the preferred one first

  // "v1" for the core group, "GROUP/VERSION" otherwise.
  std::string GroupVersion(const ServedVersion& v) const { return name.empty() ? v.version : name + "/" + v.version; }
};

// The core group first, then the named groups in the order /apis lists them.
const std::vector<ServedGroup>& ApiSurface();

}  // namespace orx::devcluster
