// Everything needed to talk to one API server: where it is, how to trust it, who we are. Built by
// the kubeconfig loader (client_config.h); its transport part shapes the connection
// (transport_config.h, where each member is explained). Holds secrets: never log or print one.
#pragma once

#include <optional>
#include <string>

#include "platform/kube/transport/transport_config.h"

namespace orx::kube::rest {

struct RESTConfig {
  // The server, trust, credentials, proxy, limits and hooks; equal ones share one Transport
  // (transport_cache.h).
  transport::TransportConfig transport;
  // The user whose credentials (or impersonation) the loader left out because the server is plain
  // HTTP, so that the program can say so; nothing when none were left out.
  std::optional<std::string> withheld_credentials_of;
};

// The configuration's base URL, as transport::ServerBaseURL makes it from the host and the TLS
// settings.
std::string ServerBaseURL(const RESTConfig& config);

}  // namespace orx::kube::rest
