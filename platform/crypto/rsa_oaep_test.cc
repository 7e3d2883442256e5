/*
 * Runs messages through OaepSha512Encrypt and OaepSha512Decrypt, and checks both against limits,
 * wrong input and a second caller of OpenSSL. The two helpers that call OpenSSL directly fix what
 * the code must agree with: one makes ciphertexts with chosen digests, the other reads the raw
 * reason for a failure. The tests share the keys from test_keys and OpenSSL's error queue, so
 * helpers and tests that provoke an error there clear it, and failed decryptions are checked for
 * leaving it empty.
 */
#include "platform/crypto/rsa_oaep.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "platform/crypto/test_keys.h"

namespace orx::crypto {
namespace {

using testing::Key1024;
using testing::Key2048;
using testing::OtherKey2048;

// A missing public half is recorded as a test failure, and an empty key is returned so that the
// caller can go on. ASSERT_TRUE would not compile here, since it needs a function returning void.
PublicKey PublicOf(const PrivateKey& key) {
  auto pub = key.Public();
  EXPECT_TRUE(pub.has_value());
  return pub.value_or(PublicKey());
}

// Encrypts with OpenSSL directly, so the test can vary the digests independently of the code
// under test.
std::string EncryptWith(const PrivateKey& key, const char* md, const char* mgf1, const std::string& msg) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key.native(), nullptr);
  EXPECT_EQ(EVP_PKEY_encrypt_init(ctx), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING), 1);
  // The label hash and the MGF1 hash are set one by one. If the second were left out, OpenSSL
  // would use the first for both, and the mixed cases could not be made.
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_oaep_md_name(ctx, md, nullptr), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_mgf1_md_name(ctx, mgf1, nullptr), 1);
  std::size_t len = 0;
  // With a null output this call only stores the needed buffer size in len; the second call does
  // the encryption.
  EXPECT_EQ(EVP_PKEY_encrypt(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(msg.data()), msg.size()), 1);
  std::string out(len, '\0');
  EXPECT_EQ(EVP_PKEY_encrypt(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                             reinterpret_cast<const unsigned char*>(msg.data()), msg.size()),
            1);
  EVP_PKEY_CTX_free(ctx);
  // The second call has set len to the bytes really written, which may be fewer than the size
  // first asked for.
  out.resize(len);
  return out;
}

TEST(RsaOaepTest, RoundTripUpTo126BytesWith2048BitKey) {
  PublicKey pub = PublicOf(Key2048());
  EXPECT_EQ(OaepSha512MaxPlaintext(pub), 126u);
  // The lengths include the empty message and the exact limit. At 126 bytes the block is full: 191
  // bytes of data block, less 64 for the label hash and 1 for the separator, leave no filler.
  for (std::size_t len : {0u, 1u, 63u, 126u}) {
    std::string msg(len, 'u');
    auto sealed = OaepSha512Encrypt(pub, msg);
    ASSERT_TRUE(sealed.has_value()) << sealed.error().message();
    // 2048 / 8 = 256, whatever the length of the message.
    EXPECT_EQ(sealed->size(), 256u);
    auto opened = OaepSha512Decrypt(Key2048(), *sealed);
    ASSERT_TRUE(opened.has_value()) << opened.error().message();
    EXPECT_EQ(*opened, msg);
  }
  // Randomised padding: the same message never gives the same ciphertext twice.
  EXPECT_NE(OaepSha512Encrypt(pub, "x").value(), OaepSha512Encrypt(pub, "x").value());
}

TEST(RsaOaepTest, RejectsMessagesLongerThanOneBlock) {
  // One byte over the limit of 126; the error must name the size that was given.
  auto sealed = OaepSha512Encrypt(PublicOf(Key2048()), std::string(127, 'u'));
  ASSERT_FALSE(sealed.has_value());
  EXPECT_NE(sealed.error().message().find("127 bytes"), std::string::npos) << sealed.error().message();
  // 1024 bits (128 bytes) cannot even hold the two SHA-512 blocks OAEP needs.
  EXPECT_EQ(OaepSha512MaxPlaintext(PublicOf(Key1024())), 0u);
  // 128 - 2 * 64 - 2 is -2, which the limit above reports as 0 and not as a huge wrapped size_t.
  // Even one byte is then too long.
  EXPECT_FALSE(OaepSha512Encrypt(PublicOf(Key1024()), "x").has_value());
}

// A round trip would also pass if both directions used the same wrong digest. Ciphertexts made
// outside the code under test pin SHA-512 in both places.
TEST(RsaOaepTest, UsesSha512ForHashAndMgf1) {
  std::string msg = "wss://127.0.0.1:1/ticket/t";
  auto opened = OaepSha512Decrypt(Key2048(), EncryptWith(Key2048(), "SHA512", "SHA512", msg));
  ASSERT_TRUE(opened.has_value()) << opened.error().message();
  EXPECT_EQ(*opened, msg);
  // First both digests differ, then only MGF1's, then only the label hash's, so a setting that was
  // ignored would show up by itself.
  EXPECT_FALSE(OaepSha512Decrypt(Key2048(), EncryptWith(Key2048(), "SHA256", "SHA256", msg)).has_value());
  EXPECT_FALSE(OaepSha512Decrypt(Key2048(), EncryptWith(Key2048(), "SHA512", "SHA256", msg)).has_value());
  EXPECT_FALSE(OaepSha512Decrypt(Key2048(), EncryptWith(Key2048(), "SHA256", "SHA512", msg)).has_value());
}

TEST(RsaOaepTest, FailsCleanlyOnWrongKeyTamperingAndWrongLength) {
  auto sealed = OaepSha512Encrypt(PublicOf(Key2048()), "secret");
  ASSERT_TRUE(sealed.has_value());
  std::string tampered = *sealed;
  // One flipped bit keeps the size at 256, so the length check cannot be what rejects this
  // ciphertext.
  tampered[100] ^= 0x01;
  // The sizes are 256, 255, 256, 257 and 0 against a modulus of 256 bytes, so the cases reach both
  // the length check and the decryption itself.
  const std::pair<std::string, std::string> cases[] = {
      {"tampered", tampered},
      {"one byte short", sealed->substr(1)},
      {"leading zero byte removed", std::string(1, '\0') + sealed->substr(0, 255)},
      {"one byte long", *sealed + "x"},
      {"empty", ""},
  };
  for (const auto& [name, ciphertext] : cases) {
    auto opened = OaepSha512Decrypt(Key2048(), ciphertext);
    EXPECT_FALSE(opened.has_value()) << name;
    if (!opened) {
      // Only the common prefix is compared, because the cases do not all fail for the same cause.
      EXPECT_NE(opened.error().message().find("RSA-OAEP decrypt"), std::string::npos);
    }
    // The queue belongs to the thread and keeps its entries until they are cleared, so a leftover
    // could be taken for the cause of a later, unrelated failure. Peeking does not remove
    // anything.
    EXPECT_EQ(ERR_peek_error(), 0u) << name << ": error queue left behind";
  }
  auto wrong = OaepSha512Decrypt(OtherKey2048(), *sealed);
  ASSERT_FALSE(wrong.has_value());
  EXPECT_EQ(wrong.error().message(), "RSA-OAEP decrypt: " + std::string(kUndecryptable));
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// OpenSSL's own reason for a failed OAEP-SHA-512 decryption, read straight from its error queue.
std::string RawDecryptReason(const PrivateKey& key, const std::string& ciphertext) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key.native(), nullptr);
  EXPECT_EQ(EVP_PKEY_decrypt_init(ctx), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_oaep_md_name(ctx, "SHA512", nullptr), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_mgf1_md_name(ctx, "SHA512", nullptr), 1);
  std::string out(ciphertext.size(), '\0');
  // On entry len is the room in the buffer. The ciphertext's size is enough, as the plaintext is
  // shorter than the modulus.
  std::size_t len = out.size();
  int rc = EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                            reinterpret_cast<const unsigned char*>(ciphertext.data()), ciphertext.size());
  EVP_PKEY_CTX_free(ctx);
  EXPECT_NE(rc, 1);
  // The first reason queued is the cause; later ones only say that decryption failed.
  const char* reason = ERR_reason_error_string(ERR_peek_error());
  // OpenSSL returns null for a code it has no text for, and a std::string must not be built from
  // null.
  std::string text = reason != nullptr ? reason : "";
  // The caller next checks that OaepSha512Decrypt leaves the queue empty, so this function's own
  // entries must be gone by then.
  ERR_clear_error();
  return text;
}

// A foreign ciphertext lands above or below this key's modulus by chance, and OpenSSL words the
// two cases differently; the caller must see one cause either way.
TEST(RsaOaepTest, UndecryptableCiphertextHasOneCauseWhicheverOpenSslPathFails) {
  struct Case {
    const char* name;
    std::string ciphertext;
    const char* openssl_reason;
  };
  const Case cases[] = {
      // Above any 2048-bit modulus.
      {"above the modulus", std::string(256, '\xff'), "data too large for modulus"},
      // Zero decrypts to zero, which is not OAEP padding.
      {"below the modulus, bad padding", std::string(256, '\0'), "oaep decoding error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Shows that the two inputs really fail in different ways inside OpenSSL. Without this, one
    // shared message below would prove little.
    EXPECT_EQ(RawDecryptReason(Key2048(), c.ciphertext), c.openssl_reason);
    auto opened = OaepSha512Decrypt(Key2048(), c.ciphertext);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().message(), "RSA-OAEP decrypt: " + std::string(kUndecryptable));
    EXPECT_EQ(ERR_peek_error(), 0u) << "error queue left behind";
  }
}

TEST(RsaKeyTest, GeneratesFreshKeysWithExponent65537) {
  auto a = GenerateRsaKey(2048);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->Bits(), 2048);
  auto pub = a->Public();
  ASSERT_TRUE(pub.has_value());
  // A missing exponent becomes 0 and fails the comparison.
  EXPECT_EQ(pub->PublicExponent().value_or(0), 65537u);
  // The DER holds just the modulus and the exponent, so with equal exponents a difference means a
  // new modulus.
  EXPECT_NE(pub->Pkcs1Der().value(), PublicOf(Key2048()).Pkcs1Der().value());
  // The public half really is only public: it cannot decrypt.
  EXPECT_EQ(EVP_PKEY_get_bn_param(pub->native(), "d", nullptr), 0);
  // Asking for the absent parameter may have queued an error, which must not reach tests that
  // expect an empty queue.
  ERR_clear_error();
  EXPECT_FALSE(GenerateRsaKey(512).has_value());
}

}  // namespace
}  // namespace orx::crypto
