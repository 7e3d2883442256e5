// The credentials a request carries: a bearer token (static, from a file re-read for each
// request, or from a plugin), basic auth, a client certificate from a plugin, and impersonation.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/boundary/environment.h"
#include "platform/errors/error.h"
#include "platform/kube/transport/exec_credential.h"
#include "platform/kube/transport/transport_config.h"

namespace orx::kube::transport {

struct RequestCredentials {
  std::vector<std::string> headers;  // "Name: value" lines; secrets: never log them
  std::string cert_data;             // a client certificate from a plugin, PEM; else empty
  std::string key_data;
  bool from_plugin = false;
};

class RequestAuth {
 public:
  RequestAuth(const TransportConfig& config, const boundary::Environment& env);

  // What the next request sends. Fails when the token file became unreadable with no earlier
  // token to fall back on, or when the plugin fails.
  errors::Result<RequestCredentials> Next();
  // The server answered 401 to a request with `used`: a plugin will be asked again.
  void Rejected(const RequestCredentials& used);

 private:
  errors::Result<std::string> BearerToken();

  std::string token_;
  std::string token_file_;
  std::string username_;
  std::string password_;
  Impersonation impersonate_;
  std::unique_ptr<ExecAuthenticator> exec_;
};

}  // namespace orx::kube::transport
