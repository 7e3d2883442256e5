// Everything needed to talk to one API server: where it is, how to trust it, who we are. Built by
// the kubeconfig loader (client_config.h); its transport part shapes the connection
// (transport_config.h, where each member is explained). Holds secrets: never log or print one.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/kube/transport/proxy.h"
#include "platform/kube/transport/transport_config.h"

namespace orx::kube::rest {

struct RESTConfig {
  // The server as the kubeconfig names it ("https://10.0.0.1:6443"); see ServerBaseURL.
  std::string host;
  transport::TLSClientConfig tls;
  std::string bearer_token;
  std::string bearer_token_file;
  std::string username;
  std::string password;
  transport::Impersonation impersonate;
  std::optional<transport::ExecProvider> exec;
  std::string proxy_url;
  transport::ProxyEnvironment proxy_env;
  bool disable_compression = false;
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(30)};
  std::chrono::milliseconds stall_timeout{std::chrono::seconds(30)};
  std::chrono::milliseconds request_time_limit{std::chrono::seconds(60)};
  std::chrono::milliseconds request_timeout{0};  // kubectl's --request-timeout; zero: none
  // The user whose credentials (or impersonation) the loader left out because the server is plain
  // HTTP, so that the program can say so; nothing when none were left out.
  std::optional<std::string> withheld_credentials_of;

  // What the transport needs of this configuration; equal results share one Transport
  // (transport_cache.h).
  transport::TransportConfig TransportConfig() const;
};

// The configuration's base URL, as transport::ServerBaseURL makes it from the host and the TLS
// settings.
std::string ServerBaseURL(const RESTConfig& config);

}  // namespace orx::kube::rest
