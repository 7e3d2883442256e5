/*
 * Makes RSA keys with OpenSSL and reads and writes their public halves. Each non-empty key object
 * holds one OpenSSL reference: copying a PublicKey takes another, moving hands it over. Both DER
 * readers end in RequireRsa, which checks that the input was used up and that the key is RSA, and
 * PrivateKey::Public goes through the PKCS #1 reader as well. Failed OpenSSL calls become errors
 * built from its queue, except a stopped generation, which clears the queue.
 */
#include "platform/crypto/rsa_key.h"

#include <fmt/format.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <climits>
#include <memory>

#include "platform/crypto/openssl_error.h"

namespace orx::crypto {
namespace {

struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct BnFree {
  void operator()(BIGNUM* b) const { BN_free(b); }
};

// OpenSSL calls this at every step of the prime search; returning 0 abandons the generation.
int ContinueUnlessStopped(EVP_PKEY_CTX* ctx) {
  const auto* stop = static_cast<const std::atomic<bool>*>(EVP_PKEY_CTX_get_app_data(ctx));
  return stop->load(std::memory_order_relaxed) ? 0 : 1;
}

// OpenSSL's PKCS #1 encoding of the key's public half.
errors::Result<std::string> PublicDer(const EVP_PKEY* key, std::string_view what) {
  unsigned char* der = nullptr;
  // With `der` null, OpenSSL allocates the buffer, so it is copied and then freed here.
  const int length = i2d_PublicKey(key, &der);
  if (length <= 0) return errors::Fail(OpenSslError(what));
  std::string out(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
  OPENSSL_free(der);
  return out;
}

int KeyBits(const EVP_PKEY* key) { return key == nullptr ? 0 : EVP_PKEY_get_bits(key); }

errors::Result<PublicKey> RequireRsa(EVP_PKEY* key, const unsigned char* end, const unsigned char* expected_end,
                                     std::string_view what) {
  // Wrapping the key first means the early returns below release it too.
  PublicKey wrapped(key);
  // The decoder has moved `end` past what it read, so 270 bytes of key in a 271-byte input leave
  // the pointers one byte apart.
  if (end != expected_end) return errors::Fail(fmt::format("{}: trailing data after the key", what));
  if (!EVP_PKEY_is_a(key, "RSA")) return errors::Fail(fmt::format("{}: not an RSA key", what));
  return wrapped;
}

}  // namespace

namespace detail {

OwnedKey& OwnedKey::operator=(OwnedKey&& other) noexcept {
  if (this != &other) {
    // The self-move check above keeps this from freeing the key about to be kept. Nulling the
    // source afterwards stops the same reference from being released twice.
    EVP_PKEY_free(key_);
    key_ = other.key_;
    other.key_ = nullptr;
  }
  return *this;
}

OwnedKey::~OwnedKey() { EVP_PKEY_free(key_); }

}  // namespace detail

PublicKey::PublicKey(const PublicKey& other) {
  // If the reference count cannot be raised, `key_` stays null: the copy is then an empty key, and
  // no error is reported.
  if (EVP_PKEY* key = other.key_.get(); key != nullptr && EVP_PKEY_up_ref(key) == 1) key_ = detail::OwnedKey(key);
}

PublicKey& PublicKey::operator=(const PublicKey& other) {
  // The temporary takes its own reference and is then moved in, so this calls the move assignment
  // and not itself.
  if (this != &other) *this = PublicKey(other);
  return *this;
}

int PublicKey::Bits() const { return KeyBits(key_.get()); }

errors::Result<std::uint64_t> PublicKey::PublicExponent() const {
  if (empty()) return errors::Fail("public exponent: empty key");
  BIGNUM* raw = nullptr;
  if (EVP_PKEY_get_bn_param(key_.get(), OSSL_PKEY_PARAM_RSA_E, &raw) != 1)
    return errors::Fail(OpenSslError("public exponent"));
  std::unique_ptr<BIGNUM, BnFree> e(raw);
  if (BN_num_bits(e.get()) > 64) return errors::Fail("public exponent: larger than 64 bits");
  std::uint64_t value = 0;
  unsigned char buf[8] = {};
  // Pads to 8 big-endian bytes, so 65537 becomes 00 00 00 00 00 01 00 01 and the loop below
  // rebuilds it. The 64-bit check above ensures that it fits.
  int n = BN_bn2binpad(e.get(), buf, sizeof buf);
  if (n != 8) return errors::Fail(OpenSslError("public exponent"));
  for (unsigned char b : buf) value = (value << 8) | b;
  return value;
}

errors::Result<std::string> PublicKey::Pkcs1Der() const {
  if (empty()) return errors::Fail("encode public key: empty key");
  return PublicDer(key_.get(), "encode public key");
}

int PrivateKey::Bits() const { return KeyBits(key_.get()); }

errors::Result<PublicKey> PrivateKey::Public() const {
  if (empty()) return errors::Fail("public key: empty key");
  // A round trip through the public DER form leaves the private numbers behind.
  auto der = PublicDer(key_.get(), "public key");
  if (!der) return errors::Fail(der.error());
  return PublicKeyFromPkcs1Der(*der);
}

errors::Result<PrivateKey> GenerateRsaKey(int bits, const std::atomic<bool>* stop) {
  if (bits < 1024) return errors::Fail(fmt::format("generate RSA key: {} bits is too small", bits));
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1) return errors::Fail(OpenSslError("generate RSA key"));
  std::unique_ptr<BIGNUM, BnFree> e(BN_new());
  if (!e || BN_set_word(e.get(), 65537) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) != 1 ||
      EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), e.get()) != 1) {
    return errors::Fail(OpenSslError("generate RSA key"));
  }
  if (stop != nullptr) {
    // Only the pointer is stored, so `*stop` must outlive the generation. The const is cast away
    // because app data is a plain void pointer; the callback only reads the flag.
    EVP_PKEY_CTX_set_app_data(ctx.get(), const_cast<std::atomic<bool>*>(stop));
    EVP_PKEY_CTX_set_cb(ctx.get(), ContinueUnlessStopped);
  }
  EVP_PKEY* key = nullptr;
  if (EVP_PKEY_generate(ctx.get(), &key) != 1) {
    // An abandoned search and a real failure both arrive here, and the flag tells them apart. A
    // real failure while the flag is set is therefore reported as stopped too.
    if (stop != nullptr && stop->load()) {
      ClearOpenSslErrors();
      return errors::Fail(std::string(kGenerationStopped));
    }
    return errors::Fail(OpenSslError("generate RSA key"));
  }
  return PrivateKey(key);
}

errors::Result<PublicKey> PublicKeyFromPkcs1Der(std::string_view der) {
  // OpenSSL takes the length as a long, so a larger size must be refused before the cast; it gets
  // the same message as empty input.
  if (der.empty() || der.size() > static_cast<std::size_t>(LONG_MAX))
    return errors::Fail("parse PKCS #1 public key: no data");
  const auto* begin = reinterpret_cast<const unsigned char*>(der.data());
  const unsigned char* p = begin;
  EVP_PKEY* key = d2i_PublicKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(der.size()));
  if (key == nullptr) return errors::Fail(OpenSslError("parse PKCS #1 public key"));
  return RequireRsa(key, p, begin + der.size(), "parse PKCS #1 public key");
}

errors::Result<PublicKey> PublicKeyFromSpkiDer(std::string_view der) {
  if (der.empty() || der.size() > static_cast<std::size_t>(LONG_MAX))
    return errors::Fail("parse public key info: no data");
  const auto* begin = reinterpret_cast<const unsigned char*>(der.data());
  const unsigned char* p = begin;
  // No key type is passed here, because the structure names its own algorithm: a valid EC key
  // decodes and is then refused by RequireRsa.
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size()));
  if (key == nullptr) return errors::Fail(OpenSslError("parse public key info"));
  return RequireRsa(key, p, begin + der.size(), "parse public key info");
}

}  // namespace orx::crypto
