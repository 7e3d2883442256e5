// What shapes one Transport: the server it talks to, how to trust it, who we are, the proxy and
// the time limits, and the hooks that hear about its work. The transport part of a REST
// configuration (rest_config.h). Holds secrets: never log or print one.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kube/loading/kubeconfig.h"
#include "platform/kube/transport/proxy.h"
#include "platform/kube/transport/request_trace.h"

namespace orx::kube::transport {

struct TLSClientConfig {
  bool insecure = false;    // no verification of the server's certificate
  std::string server_name;  // name used for SNI and verification instead of the URL's host
  std::string ca_data;      // PEM; empty: the system's trusted roots
  std::string cert_data;    // client certificate, PEM
  std::string key_data;     // client key, PEM

  bool operator==(const TLSClientConfig&) const = default;
};

struct Impersonation {
  std::string user;
  std::string uid;
  std::vector<std::string> groups;
  std::map<std::string, std::vector<std::string>> extra;

  bool empty() const { return user.empty() && uid.empty() && groups.empty() && extra.empty(); }
  bool operator==(const Impersonation&) const = default;
};

// A credential plugin to run for the token or client certificate.
struct ExecProvider {
  std::string command;  // resolved: absolute when it was a relative path with a '/'
  std::vector<std::string> args;
  std::vector<loading::ExecEnvVar> env;
  std::string api_version;
  std::string install_hint;
  std::string interactive_mode;
  // The "cluster" member of the plugin's input when the kubeconfig asks for it; null otherwise.
  nlohmann::json cluster;
  // A plugin that has not answered by then is killed and the request fails.
  std::chrono::milliseconds timeout{std::chrono::seconds(60)};
};

// What a Transport tells its user while it works; the user decides where each report goes.
// Made before the first client and held by every Transport made with it, so that one object
// serves a whole run: what it reports to may change while the run goes on (a spinner's note
// while a wait shows), but not the hooks themselves. An empty hook is not called.
struct TransportHooks {
  // Told, in a sentence, each time the server asks to wait before a request is sent again, and
  // when such a wait is refused.
  std::function<void(std::string_view)> retry_notice;
  // Told about every attempt of every request once its answer is in, or once it failed; a stream
  // once its status and headers are in.
  std::function<void(const RequestTrace&)> request_trace;
};

struct TransportConfig {
  // The server as the kubeconfig names it ("https://10.0.0.1:6443"); see ServerBaseURL.
  std::string host;
  TLSClientConfig tls;
  std::string bearer_token;
  std::string bearer_token_file;  // re-read for every request when set
  std::string username;
  std::string password;
  Impersonation impersonate;
  std::optional<ExecProvider> exec;
  std::string proxy_url;  // the cluster's proxy-url; empty: from `proxy_env`
  ProxyEnvironment proxy_env;
  bool disable_compression = false;
  std::string user_agent;  // sent as the User-Agent header; empty: none
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(30)};
  // A request fails once the server has sent nothing for this long (the body of a watch is
  // exempt); zero: never.
  std::chrono::milliseconds stall_timeout{std::chrono::seconds(30)};
  // A request that is not a stream fails unless its whole answer is in within this of its start,
  // however the server spreads its bytes: the stall limit alone lets one byte now and then keep
  // it going for ever. A request that sets its own limit keeps it. Zero: no such limit.
  std::chrono::milliseconds request_time_limit{std::chrono::seconds(60)};
  // Every request, a watch included, must be over within this, and tells the server so with its
  // "timeout" parameter (kubectl's --request-timeout); zero: no such limit.
  std::chrono::milliseconds request_timeout{0};
  // None: nothing is told. Configurations with different hooks objects never share a Transport,
  // so that each is told only about its own requests; give every client of a run the same one,
  // and they share one connection.
  std::shared_ptr<const TransportHooks> hooks;
};

// The server's base URL: the host with a scheme ("https://" when none is given and TLS settings
// exist, else "http://"), without a trailing "/".
std::string ServerBaseURL(std::string_view host, const TLSClientConfig& tls);

}  // namespace orx::kube::transport
