#include "platform/kube/rest/rest_config.h"

namespace orx::kube::rest {

transport::TransportConfig RESTConfig::TransportConfig() const {
  // Every member named: the build's missing-initializer warning stops one added later and not
  // copied here.
  return {.host = host,
          .tls = tls,
          .bearer_token = bearer_token,
          .bearer_token_file = bearer_token_file,
          .username = username,
          .password = password,
          .impersonate = impersonate,
          .exec = exec,
          .proxy_url = proxy_url,
          .proxy_env = proxy_env,
          .disable_compression = disable_compression,
          .user_agent = user_agent,
          .connect_timeout = connect_timeout,
          .stall_timeout = stall_timeout,
          .request_time_limit = request_time_limit,
          .request_timeout = request_timeout};
}

std::string ServerBaseURL(const RESTConfig& config) { return transport::ServerBaseURL(config.host, config.tls); }

}  // namespace orx::kube::rest
