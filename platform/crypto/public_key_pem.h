// The public key text that a console request carries: an RSA key as the DER of the PKCS #1
// RSAPublicKey structure inside a PEM block labelled "PUBLIC KEY".
#pragma once

#include <string>
#include <string_view>

#include "platform/crypto/rsa_key.h"
#include "platform/errors/error.h"

namespace orx::crypto {

inline constexpr std::string_view kPublicKeyPemLabel = "PUBLIC KEY";

// The layout in which a parsed key's DER body was found.
enum class PublicKeyForm { kPkcs1, kSubjectPublicKeyInfo };

struct ParsedPublicKey {
  PublicKey key;
  std::string label;  // "PUBLIC KEY" or "RSA PUBLIC KEY"
  PublicKeyForm form = PublicKeyForm::kPkcs1;
  int bits = 0;
};

// The "PUBLIC KEY" block with a PKCS #1 body, 64-character lines, each line ending with "\n".
errors::Result<std::string> EncodePublicKeyPem(const PublicKey& key);

// Reads "PUBLIC KEY" with a PKCS #1 or a SubjectPublicKeyInfo body, and "RSA PUBLIC KEY" with a
// PKCS #1 body. The caller checks the size and the form it needs.
errors::Result<ParsedPublicKey> ParsePublicKeyPem(std::string_view text);

}  // namespace orx::crypto
