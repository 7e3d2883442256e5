#include "platform/speedups/rsa_public_der.h"

#include <gtest/gtest.h>
#include <openssl/x509.h>

#include "platform/crypto/public_key_pem.h"
#include "platform/crypto/test_keys.h"

namespace orx::speedups {
namespace {

// OpenSSL's own encoder is the reference.
std::string OpenSslDer(const EVP_PKEY* key) {
  unsigned char* der = nullptr;
  int len = i2d_PublicKey(key, &der);
  std::string out(len > 0 ? reinterpret_cast<const char*>(der) : "", len > 0 ? static_cast<std::size_t>(len) : 0);
  OPENSSL_free(der);
  return out;
}

TEST(RsaPublicKeyDerTest, MatchesOpenSslsEncodingForEveryLengthForm) {
  // 2048 and 1024 bits: two- and one-byte long lengths, a modulus whose top bit needs a zero byte;
  // 1028 bits: a modulus whose first byte has its top bit clear.
  auto odd = crypto::GenerateRsaKey(1028);
  ASSERT_TRUE(odd.has_value()) << odd.error().message();
  for (const crypto::PrivateKey* key : std::initializer_list<const crypto::PrivateKey*>{
           &crypto::testing::Key2048(), &crypto::testing::Key1024(), &*odd}) {
    auto der = RsaPublicKeyDer(key->native());
    ASSERT_TRUE(der.has_value()) << der.error().message();
    EXPECT_EQ(*der, OpenSslDer(key->native())) << key->Bits() << " bits";
    auto pub = key->Public();
    ASSERT_TRUE(pub.has_value()) << pub.error().message();
    EXPECT_EQ(pub->Pkcs1Der().value_or(""), *der) << "the public half encodes alike";
    EXPECT_EQ(EncodePublicKeyPem(*key).value_or(""), crypto::EncodePublicKeyPem(*pub).value_or("-"))
        << key->Bits() << " bits";
  }
}

TEST(RsaPublicKeyDerTest, RefusesAnythingButAnRsaKey) {
  EXPECT_FALSE(RsaPublicKeyDer(nullptr).has_value());
  EVP_PKEY* ec = EVP_EC_gen("P-256");
  ASSERT_NE(ec, nullptr);
  auto der = RsaPublicKeyDer(ec);
  EVP_PKEY_free(ec);
  ASSERT_FALSE(der.has_value());
  EXPECT_EQ(der.error().message(), "encode public key: not an RSA key");
}

}  // namespace
}  // namespace orx::speedups
