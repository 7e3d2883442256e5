// The certificates the server presents: a CA made at start and a server certificate it signs
// for 127.0.0.1, ::1 and localhost. Nothing of it is written but the CA certificate.
#pragma once

#include <openssl/types.h>

#include <memory>
#include <string>

#include "platform/crypto/rsa_key.h"
#include "platform/errors/error.h"

namespace orx::devcluster {

struct X509Free {
  void operator()(X509* x) const;
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

struct TlsIdentity {
  X509Ptr server_cert;
  crypto::PrivateKey server_key;
  std::string ca_pem;  // the CA certificate, for clients to trust
};

errors::Result<TlsIdentity> MakeTlsIdentity();

}  // namespace orx::devcluster
