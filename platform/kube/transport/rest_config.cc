#include "platform/kube/transport/rest_config.h"

#include <fmt/format.h>

#include "runtime/plugin/buildinfo/buildinfo.h"

namespace orx::kube::transport {

std::string ServerBaseURL(const RESTConfig& config) {
  std::string host = config.host;
  // "10.0.0.1:6443" has no scheme; "https://" alone stays as it is and fails later as no URL.
  if (host.find("://") == std::string::npos) {
    bool tls = !config.tls.ca_data.empty() || !config.tls.cert_data.empty() || config.tls.insecure;
    host = (tls ? "https://" : "http://") + host;
  }
  while (host.ends_with("/")) host.pop_back();
  return host;
}

std::string DefaultUserAgent() {
  return fmt::format("vm/{} (linux/{})", buildinfo::Version, buildinfo::BinaryArch());
}

}  // namespace orx::kube::transport
