// RSA keys held in memory. A PrivateKey can be used for decryption and signing in this process
// but offers no way to be written out: nothing here serialises, prints or logs it.
#pragma once

#include <openssl/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors/error.h"

namespace orx::crypto {

class PublicKey {
 public:
  PublicKey() = default;
  // Takes ownership of one reference.
  explicit PublicKey(EVP_PKEY* key) : key_(key) {}
  PublicKey(const PublicKey& other);
  PublicKey& operator=(const PublicKey& other);
  PublicKey(PublicKey&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }
  PublicKey& operator=(PublicKey&& other) noexcept;
  ~PublicKey();

  bool empty() const { return key_ == nullptr; }
  // Modulus size in bits; 0 for an empty key.
  int Bits() const;
  errors::Result<std::uint64_t> PublicExponent() const;
  // DER of the PKCS #1 RSAPublicKey structure (modulus and public exponent).
  errors::Result<std::string> Pkcs1Der() const;
  const EVP_PKEY* native() const { return key_; }

 private:
  EVP_PKEY* key_ = nullptr;
};

class PrivateKey {
 public:
  PrivateKey() = default;
  explicit PrivateKey(EVP_PKEY* key) : key_(key) {}
  PrivateKey(const PrivateKey&) = delete;
  PrivateKey& operator=(const PrivateKey&) = delete;
  PrivateKey(PrivateKey&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }
  PrivateKey& operator=(PrivateKey&& other) noexcept;
  // Frees the key; OpenSSL clears the private numbers as it does so.
  ~PrivateKey();

  bool empty() const { return key_ == nullptr; }
  int Bits() const;
  // The matching public key, as a separate object that holds no private part.
  errors::Result<PublicKey> Public() const;
  // For OpenSSL calls in this process, such as TLS or signing.
  EVP_PKEY* native() const { return key_; }

 private:
  EVP_PKEY* key_ = nullptr;
};

// A new RSA key of `bits` bits with the public exponent 65537, from the system's cryptographic
// random source.
errors::Result<PrivateKey> GenerateRsaKey(int bits);

// Reads DER that must be exactly one PKCS #1 RSAPublicKey structure.
errors::Result<PublicKey> PublicKeyFromPkcs1Der(std::string_view der);
// Reads DER that must be exactly one SubjectPublicKeyInfo structure holding an RSA key.
errors::Result<PublicKey> PublicKeyFromSpkiDer(std::string_view der);

}  // namespace orx::crypto
