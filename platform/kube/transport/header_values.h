// What may go into an HTTP header, so that a value from a kubeconfig, a token file or a plugin
// can never add headers of its own.
#pragma once

#include <string>
#include <string_view>

#include "platform/errors/error.h"
#include "platform/kube/transport/transport_config.h"

namespace orx::kube::transport {

// No control characters other than the horizontal tab.
bool IsValidHeaderValue(std::string_view value);

// A static token and impersonation values. The error names the member, never the value.
errors::Status CheckHeaderValues(std::string_view bearer_token, const Impersonation& impersonate);

// A key of impersonation extras as a header-name suffix: bytes that are not token characters,
// and "%", become "%XX".
std::string EscapeHeaderKey(std::string_view key);

}  // namespace orx::kube::transport
