// The files through which clients find this cluster: a kubeconfig and an orx client
// configuration. Both hold the bearer token, so they are private to the user (mode 0600).
#pragma once

#include <string>

namespace orx::devcluster {

inline constexpr const char* kContextName = "devcluster";
inline constexpr const char* kUserName = "devcluster-user";

struct ClientEndpoint {
  std::string server;  // "https://127.0.0.1:PORT"
  std::string ca_pem;
  std::string token;
  std::string namespace_name;
};

std::string KubeconfigYaml(const ClientEndpoint& endpoint);
// One context of type "kubernetes", current, pointing at the kubeconfig.
std::string OrxConfigYaml(const ClientEndpoint& endpoint, const std::string& kubeconfig_path);

}  // namespace orx::devcluster
