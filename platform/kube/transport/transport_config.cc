#include "platform/kube/transport/transport_config.h"

namespace orx::kube::transport {

std::string ServerBaseURL(std::string_view host, const TLSClientConfig& tls) {
  std::string url(host);
  // "10.0.0.1:6443" has no scheme; "https://" alone stays as it is and fails later as no URL.
  if (url.find("://") == std::string::npos) {
    bool secure = !tls.ca_data.empty() || !tls.cert_data.empty() || tls.insecure;
    url = (secure ? "https://" : "http://") + url;
  }
  while (url.ends_with("/")) url.pop_back();
  return url;
}

}  // namespace orx::kube::transport
