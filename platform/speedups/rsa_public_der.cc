/*
 * Writes the public half of an RSA key by hand as a DER sequence of two integers, and wraps it in
 * PEM on request. Each number is read from the key, turned into big-endian bytes with its sign
 * settled, and appended as tag, length and content. The integers are built before the sequence
 * around them, because a DER length stands ahead of its content and must be known by then.
 */
#include "platform/speedups/rsa_public_der.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <memory>

#include "platform/crypto/openssl_error.h"
#include "platform/crypto/pem.h"
#include "platform/crypto/public_key_pem.h"

namespace orx::speedups {
namespace {

struct BnFree {
  void operator()(BIGNUM* b) const { BN_free(b); }
};

constexpr unsigned char kInteger = 0x02;
constexpr unsigned char kSequence = 0x30;

// A DER length: short form below 128, else the count of big-endian bytes that follow.
void AppendLength(std::string& out, std::size_t length) {
  if (length < 0x80) {
    out.push_back(static_cast<char>(length));
    return;
  }
  // A 2048-bit modulus with its leading zero byte has 257 bytes, 0x0101, so its length is written
  // as 82 01 01.
  std::string bytes;
  for (; length > 0; length >>= 8) bytes.insert(bytes.begin(), static_cast<char>(length & 0xff));
  out.push_back(static_cast<char>(0x80 | bytes.size()));
  out += bytes;
}

void AppendElement(std::string& out, unsigned char tag, const std::string& content) {
  out.push_back(static_cast<char>(tag));
  AppendLength(out, content.size());
  out += content;
}

// The minimal two's-complement bytes of a non-negative number: a leading zero byte keeps a set
// top bit from reading as a sign.
errors::Result<std::string> IntegerBytes(const EVP_PKEY* key, const char* name) {
  // Starting from null makes OpenSSL allocate the number, which BnFree then releases on each
  // return below.
  BIGNUM* raw = nullptr;
  if (EVP_PKEY_get_bn_param(key, name, &raw) != 1) return errors::Fail(crypto::OpenSslError("encode public key"));
  std::unique_ptr<BIGNUM, BnFree> number(raw);
  const int size = BN_num_bytes(number.get());
  std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
  if (BN_bn2binpad(number.get(), reinterpret_cast<unsigned char*>(bytes.data()) + 1, size) != size)
    return errors::Fail(crypto::OpenSslError("encode public key"));
  // Zero has no bytes of its own, so the size check keeps its one zero byte, which DER requires as
  // content. The exponent 65537 is 01 00 01 with the top bit clear: the spare byte goes and three
  // remain.
  if (size > 0 && (static_cast<unsigned char>(bytes[1]) & 0x80) == 0) bytes.erase(0, 1);
  return bytes;
}

}  // namespace

errors::Result<std::string> RsaPublicKeyDer(const EVP_PKEY* key) {
  if (key == nullptr || !EVP_PKEY_is_a(key, "RSA")) return errors::Fail("encode public key: not an RSA key");
  auto n = IntegerBytes(key, OSSL_PKEY_PARAM_RSA_N);
  if (!n) return errors::Fail(n.error());
  auto e = IntegerBytes(key, OSSL_PKEY_PARAM_RSA_E);
  if (!e) return errors::Fail(e.error());
  std::string body;
  AppendElement(body, kInteger, *n);
  AppendElement(body, kInteger, *e);
  std::string der;
  AppendElement(der, kSequence, body);
  return der;
}

errors::Result<std::string> EncodePublicKeyPem(const crypto::PrivateKey& key) {
  auto der = RsaPublicKeyDer(key.native());
  if (!der) return errors::Fail(der.error());
  return crypto::PemEncode(crypto::kPublicKeyPemLabel, *der);
}

}  // namespace orx::speedups
