// A context of the client configuration: a Kubernetes cluster or a portal endpoint, with the
// details needed to reach it.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/time.h"
#include "runtime/config/types/context_type.h"

namespace orx::config::types {

struct GlobalServerAuth {
  std::string issuer;
  std::string user_name;
  std::vector<std::string> permissions;
  std::string access_token;
  std::string id_token;
  std::string refresh_token;
  std::optional<text::TimePoint> expiration;
  std::string type;

  bool operator==(const GlobalServerAuth&) const = default;
};

struct GlobalServer {
  std::string endpoint;
  std::optional<GlobalServerAuth> auth;

  bool operator==(const GlobalServer&) const = default;
};

struct ClusterServer {
  std::string endpoint;
  std::string path;     // kubeconfig file
  std::string context;  // context name inside that kubeconfig

  bool operator==(const ClusterServer&) const = default;
};

struct Context {
  std::string name;
  ContextType context_type;
  std::optional<GlobalServer> global_opts;
  std::optional<ClusterServer> cluster_opts;
  // Free-form values, typed as their YAML text resolves (null, boolean, number or text).
  std::map<std::string, nlohmann::json> additional_metadata;

  bool operator==(const Context&) const = default;
};

// Contexts are shared, so a context handed out stays the record's own entry.
using ContextPtr = std::shared_ptr<Context>;

}  // namespace orx::config::types
