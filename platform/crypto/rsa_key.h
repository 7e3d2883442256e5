// Keys held in memory: RSA keys made here, or any OpenSSL key a caller hands over. A PrivateKey
// can be used for decryption and signing in this process but offers no way to be written out:
// nothing here serialises, prints or logs it.
#pragma once

#include <openssl/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors/error.h"

namespace orx::crypto {

namespace detail {

// One reference to an OpenSSL key, released with the object.
class OwnedKey {
 public:
  OwnedKey() = default;
  explicit OwnedKey(EVP_PKEY* key) : key_(key) {}
  OwnedKey(OwnedKey&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }
  OwnedKey& operator=(OwnedKey&& other) noexcept;
  OwnedKey(const OwnedKey&) = delete;
  OwnedKey& operator=(const OwnedKey&) = delete;
  ~OwnedKey();

  EVP_PKEY* get() const { return key_; }

 private:
  EVP_PKEY* key_ = nullptr;
};

}  // namespace detail

class PublicKey {
 public:
  PublicKey() = default;
  // Takes ownership of one reference.
  explicit PublicKey(EVP_PKEY* key) : key_(key) {}
  // Copies share the key.
  PublicKey(const PublicKey& other);
  PublicKey& operator=(const PublicKey& other);
  PublicKey(PublicKey&&) noexcept = default;
  PublicKey& operator=(PublicKey&&) noexcept = default;

  bool empty() const { return key_.get() == nullptr; }
  // Modulus size in bits; 0 for an empty key.
  int Bits() const;
  errors::Result<std::uint64_t> PublicExponent() const;
  // DER of the PKCS #1 RSAPublicKey structure (modulus and public exponent).
  errors::Result<std::string> Pkcs1Der() const;
  const EVP_PKEY* native() const { return key_.get(); }

 private:
  detail::OwnedKey key_;
};

// Move-only, so the key exists once; freeing it clears the private numbers.
class PrivateKey {
 public:
  PrivateKey() = default;
  explicit PrivateKey(EVP_PKEY* key) : key_(key) {}

  bool empty() const { return key_.get() == nullptr; }
  int Bits() const;
  // The matching public key, as a separate object that holds no private part.
  errors::Result<PublicKey> Public() const;
  // For OpenSSL calls in this process, such as TLS or signing.
  EVP_PKEY* native() const { return key_.get(); }

 private:
  detail::OwnedKey key_;
};

// A new RSA key of `bits` bits with the public exponent 65537, from the system's cryptographic
// random source. Setting `*stop` from another thread ends the prime search at its next step with
// the error kGenerationStopped.
errors::Result<PrivateKey> GenerateRsaKey(int bits, const std::atomic<bool>* stop = nullptr);
inline constexpr std::string_view kGenerationStopped = "generate RSA key: stopped";

// Reads DER that must be exactly one PKCS #1 RSAPublicKey structure.
errors::Result<PublicKey> PublicKeyFromPkcs1Der(std::string_view der);
// Reads DER that must be exactly one SubjectPublicKeyInfo structure holding an RSA key.
errors::Result<PublicKey> PublicKeyFromSpkiDer(std::string_view der);

}  // namespace orx::crypto
