/*
 * Hands only the host and the TLS settings on to the transport's URL builder.
 */
#include "platform/kube/rest/rest_config.h"

namespace orx::kube::rest {

std::string ServerBaseURL(const RESTConfig& config) {
  return transport::ServerBaseURL(config.transport.host, config.transport.tls);
}

}  // namespace orx::kube::rest
