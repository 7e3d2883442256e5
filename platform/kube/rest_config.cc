/*
 * Makes the base URL that request paths are appended to, and the user agent used when none is
 * configured.
 */
#include "platform/kube/rest_config.h"

#include <fmt/format.h>

#include "platform/net/url.h"
#include "runtime/plugin/buildinfo/buildinfo.h"

namespace orx::kube {

std::string ServerBaseURL(const RESTConfig& config) {
  std::string host = config.host;
  auto url = net::ParseUrl(host);
  // For example, h/prefix/ without TLS settings gains the http scheme here and loses its last
  // slash below.
  if (!url || url->scheme.empty() || url->host.empty()) {
    bool tls = !config.tls.ca_data.empty() || !config.tls.cert_data.empty() || config.tls.insecure;
    host = (tls ? "https://" : "http://") + host;
  }
  while (host.ends_with("/")) host.pop_back();
  return host;
}

std::string DefaultUserAgent() {
  return fmt::format("vm/{} (linux/{})", buildinfo::Version, buildinfo::BinaryArch());
}

}  // namespace orx::kube
