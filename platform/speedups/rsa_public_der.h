// The PKCS #1 RSAPublicKey DER of a key, written here from its modulus and exponent. OpenSSL's
// own encoder (crypto::PublicKey::Pkcs1Der) sets itself up on its first call in a process, which
// took about a millisecond of a run's path from the new key to the request that carries it.
// Budget: `make bench`'s "key pair to URL on loopback" (target 3 ms): writing it here took
// 0.7-0.9 ms off that figure.
#pragma once

#include <openssl/types.h>

#include <string>

#include "platform/crypto/rsa_key.h"
#include "platform/errors/error.h"

namespace orx::speedups {

// SEQUENCE { INTEGER n, INTEGER e } of an RSA key, public or private.
errors::Result<std::string> RsaPublicKeyDer(const EVP_PKEY* key);

// What crypto::EncodePublicKeyPem makes of the key's public half, written straight from the
// private key with the DER above.
errors::Result<std::string> EncodePublicKeyPem(const crypto::PrivateKey& key);

}  // namespace orx::speedups
