// The PKCS #1 RSAPublicKey DER of a key, written here from its modulus and exponent. OpenSSL's
// own encoder sets itself up on first use, which took about a millisecond of a run's path from the
// new key to the request that carries it.
#pragma once

#include <openssl/types.h>

#include <string>

#include "platform/errors/error.h"

namespace orx::crypto {

// SEQUENCE { INTEGER n, INTEGER e } of an RSA key, public or private.
errors::Result<std::string> RsaPublicKeyDer(const EVP_PKEY* key);

}  // namespace orx::crypto
