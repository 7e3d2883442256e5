// Credential plugins ("exec" users): the program is run with the ExecCredential request in
// KUBERNETES_EXEC_INFO and answers with a token or a client certificate on standard output.
#pragma once

#include <optional>
#include <string>

#include "platform/boundary/environment.h"
#include "platform/errors/error.h"
#include "platform/kube/transport/transport_config.h"
#include "platform/text/time.h"

namespace orx::kube::transport {

struct ExecCredential {
  std::string token;
  std::string client_certificate_data;  // PEM
  std::string client_key_data;          // PEM
  std::optional<text::TimePoint> expiry;
};

// Runs the plugin once. Its standard error is the user's. With interactiveMode IfAvailable or
// Always and a terminal on standard input it also reads that terminal ("interactive": true) and
// has no time limit, since a person is typing; otherwise its input is /dev/null and it must end
// within its time limit. Always without a terminal fails before the plugin runs. The error never
// includes what the plugin wrote on standard output.
errors::Result<ExecCredential> RunExecPlugin(const ExecProvider& provider, const boundary::Environment& env);

// Decodes and checks the plugin's standard output against the API version it was asked for.
errors::Result<ExecCredential> ParseExecCredential(std::string_view output, const std::string& api_version);

// Keeps the plugin's answer until it expires or the server refuses it.
class ExecAuthenticator {
 public:
  ExecAuthenticator(ExecProvider provider, boundary::Environment env);

  errors::Result<ExecCredential> Get();
  // The server answered 401 to a request made with the credential: ask the plugin again next time.
  void Invalidate() { cached_.reset(); }

 private:
  ExecProvider provider_;
  boundary::Environment env_;
  std::optional<ExecCredential> cached_;
};

}  // namespace orx::kube::transport
