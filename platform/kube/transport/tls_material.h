// Checks of PEM certificates and keys before they are handed to the TLS layer, so that a bad file
// gives a clear message at load time instead of a handshake failure.
#pragma once

#include <string_view>

#include "platform/errors/error.h"

namespace orx::kube::transport {

// At least one certificate, and every CERTIFICATE block parses.
errors::Status CheckCertificates(std::string_view pem);

// The first certificate of `cert_pem` and the private key of `key_pem` parse and belong together.
// An encrypted key is refused (nothing could ask for its passphrase).
errors::Status CheckKeyPair(std::string_view cert_pem, std::string_view key_pem);

}  // namespace orx::kube::transport
