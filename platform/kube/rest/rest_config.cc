#include "platform/kube/transport/rest_config.h"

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

}  // namespace orx::kube::transport
