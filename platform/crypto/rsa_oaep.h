// RSA-OAEP (PKCS #1 v2.2) with SHA-512 as the hash and for MGF1, and an empty label.
#pragma once

#include <string>
#include <string_view>

#include "platform/crypto/rsa_key.h"
#include "platform/errors/error.h"

namespace orx::crypto {

// The most plaintext bytes one block can carry under `key`: modulus bytes - 2 * 64 - 2
// (126 for a 2048-bit key).
std::size_t OaepSha512MaxPlaintext(const PublicKey& key);

// Ciphertext of exactly the modulus size.
errors::Result<std::string> OaepSha512Encrypt(const PublicKey& key, std::string_view plaintext);

// The cause given for a ciphertext of the right size that this key cannot open, whether it was
// made for another key or altered on the way.
inline constexpr std::string_view kUndecryptable = "the ciphertext was not made for this key or was altered";

// Fails on ciphertext that is not exactly the modulus size, on a wrong key and on bad padding.
errors::Result<std::string> OaepSha512Decrypt(const PrivateKey& key, std::string_view ciphertext);

}  // namespace orx::crypto
