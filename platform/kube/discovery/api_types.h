// What discovery tells about the server's groups and resources.
#pragma once

#include <string>
#include <vector>

namespace orx::kube::discovery {

struct APIGroup {
  std::string name;                   // "" for the core group
  std::vector<std::string> versions;  // group versions: "v1", "vm.orx.dev/v1alpha2"
  std::string preferred;              // a group version; the first one when the server names none
};

struct APIResource {
  std::string name;  // the plural, "virtualmachines"; "virtualmachines/status" for a subresource
  std::string singular_name;
  std::string kind;
  bool namespaced = false;
  std::vector<std::string> verbs;
};

struct ResourceMapping {
  std::string group;  // "" for the core group
  std::string version;
  std::string resource;  // the plural
  std::string kind;
  bool namespaced = false;

  // "/api/v1" or "/apis/GROUP/VERSION".
  std::string PathPrefix() const;
};

}  // namespace orx::kube::discovery
