// The kubeconfig file as its users write it: named clusters, users and contexts, and the current
// context. Binary members (the "-data" keys) hold the decoded bytes, never Base64.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orx::kube::loading {

struct Cluster {
  std::string location_of_origin;  // the file that defined it
  std::string server;
  std::string tls_server_name;
  bool insecure_skip_tls_verify = false;
  std::string certificate_authority;       // path
  std::string certificate_authority_data;  // PEM bytes
  std::string proxy_url;
  bool disable_compression = false;
  std::map<std::string, nlohmann::json> extensions;
};

struct ExecEnvVar {
  std::string name;
  std::string value;
};

inline constexpr const char* kExecInteractiveNever = "Never";
inline constexpr const char* kExecInteractiveIfAvailable = "IfAvailable";
inline constexpr const char* kExecInteractiveAlways = "Always";

// A credential plugin: a program whose standard output is an ExecCredential.
struct ExecConfig {
  std::string command;
  std::vector<std::string> args;
  std::vector<ExecEnvVar> env;
  std::string api_version;
  std::string install_hint;
  bool provide_cluster_info = false;
  std::string interactive_mode;
};

struct AuthProviderConfig {
  std::string name;
};

struct AuthInfo {
  std::string location_of_origin;
  std::string client_certificate;       // path
  std::string client_certificate_data;  // PEM bytes
  std::string client_key;               // path
  std::string client_key_data;          // PEM bytes
  std::string token;
  std::string token_file;
  std::string impersonate;
  std::string impersonate_uid;
  std::vector<std::string> impersonate_groups;
  std::map<std::string, std::vector<std::string>> impersonate_user_extra;
  std::string username;
  std::string password;
  std::optional<AuthProviderConfig> auth_provider;
  std::optional<ExecConfig> exec;
};

struct Context {
  std::string location_of_origin;
  std::string cluster;
  std::string user;
  std::string namespace_;
};

struct Config {
  std::string current_context;
  std::map<std::string, Cluster> clusters;
  std::map<std::string, AuthInfo> users;
  std::map<std::string, Context> contexts;

  bool empty() const { return current_context.empty() && clusters.empty() && users.empty() && contexts.empty(); }
};

}  // namespace orx::kube::loading
