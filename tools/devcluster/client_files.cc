/*
 * Builds both client configurations as ordered JSON and prints them as YAML. The kubeconfig
 * carries the server address, the CA and the token; the orx configuration refers to it by path and
 * by the shared context name, so the two have to be written with the same constant.
 */
#include "tools/devcluster/client_files.h"

#include <filesystem>

#include "platform/crypto/base64.h"
#include "platform/yaml/emit.h"

namespace orx::devcluster {

std::string KubeconfigYaml(const ClientEndpoint& e) {
  using Json = nlohmann::ordered_json;
  // A kubeconfig takes the CA inline as Base64 of the whole PEM text.
  Json cluster = {{"certificate-authority-data", crypto::Base64Encode(e.ca_pem)}, {"server", e.server}};
  Json context = {{"cluster", kContextName}, {"user", kUserName}, {"namespace", e.namespace_name}};
  Json config = {{"apiVersion", "v1"},
                 {"kind", "Config"},
                 {"clusters", Json::array({{{"name", kContextName}, {"cluster", cluster}}})},
                 {"users", Json::array({{{"name", kUserName}, {"user", {{"token", e.token}}}}})},
                 {"contexts", Json::array({{{"name", kContextName}, {"context", context}}})},
                 {"current-context", kContextName}};
  return yaml::Emit(config);
}

std::string OrxConfigYaml(const ClientEndpoint& e, const std::string& kubeconfig_path) {
  using Json = nlohmann::ordered_json;
  // A relative path is resolved against this process's current directory: "out/../kc" in /tmp
  // becomes "/tmp/kc".
  Json cluster_opts = {{"endpoint", e.server},
                       {"path", std::filesystem::absolute(kubeconfig_path).lexically_normal().string()},
                       {"context", kContextName}};
  Json config = {
      {"contexts",
       Json::array({{{"name", kContextName}, {"contextType", "kubernetes"}, {"clusterOpts", cluster_opts}}})},
      {"currentContext", {{"kubernetes", kContextName}}}};
  return yaml::Emit(config);
}

}  // namespace orx::devcluster
