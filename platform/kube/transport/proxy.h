// The proxy through which the API server is reached: the cluster's proxy-url, else the usual
// environment variables with the standard client's rules.
#pragma once

#include <string>
#include <string_view>

#include "platform/boundary/environment.h"
#include "platform/errors/error.h"

namespace orx::kube::transport {

// HTTPS_PROXY, HTTP_PROXY and NO_PROXY as the process had them (upper case first, then lower).
struct ProxyEnvironment {
  std::string https_proxy;
  std::string http_proxy;
  std::string no_proxy;

  static ProxyEnvironment From(const boundary::Environment& env);
  bool operator==(const ProxyEnvironment&) const = default;
};

// Checks a proxy-url of a kubeconfig cluster: http, https or socks5 with a host. The error never
// shows the URL's user information.
errors::Status ValidateProxyURL(std::string_view url);

// The proxy URL to use for `server_url` (an absolute http or https URL), in the form curl takes
// ("socks5h://" for socks5 so that the proxy resolves names, as the standard client lets it); empty
// for a direct connection. Loopback addresses and "localhost" never go through an environment
// proxy; NO_PROXY entries are "*", host names (with or without a leading "." or "*."), IP
// addresses and CIDR ranges, each optionally with ":port".
errors::Result<std::string> SelectProxy(std::string_view server_url, std::string_view cluster_proxy_url,
                                        const ProxyEnvironment& env);

}  // namespace orx::kube::transport
