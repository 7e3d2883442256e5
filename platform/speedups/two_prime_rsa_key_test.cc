/*
 * Tests key assembly from known primes and the two-thread generation built on it. Assembly is
 * compared with a key whose numbers are fixed below, then given pairs that each break one rule,
 * with the error text showing which rule stopped them. Generated keys are random, so
 * ExpectStandardKey recomputes the required relations from the numbers read back out of each key.
 * The small helpers move numbers between hex text, keys and owned BIGNUMs.
 */
#include "platform/speedups/two_prime_rsa_key.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <memory>
#include <set>
#include <string>

#include "platform/crypto/rsa_oaep.h"

namespace orx::speedups {
namespace {

struct BnFree {
  void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
struct CtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};

Bn Hex(const char* hex) {
  // BN_hex2bn allocates the number when given a null pointer, and the returned Bn owns it.
  BIGNUM* b = nullptr;
  EXPECT_GT(BN_hex2bn(&b, hex), 0);
  return Bn(b);
}

// Reads one number out of the key as a copy owned by the caller. A failed read is recorded without
// ending the test, and the result is then empty.
Bn Param(const crypto::PrivateKey& key, const char* name) {
  BIGNUM* b = nullptr;
  EXPECT_EQ(EVP_PKEY_get_bn_param(key.native(), name, &b), 1) << name;
  return Bn(b);
}

// BN_bn2hex writes capital letters, so constants compared with this text must be in capitals too.
// Its string belongs to OpenSSL's allocator and is copied before it is released.
std::string HexOf(const BIGNUM* b) {
  char* s = BN_bn2hex(b);
  std::string out(s);
  OPENSSL_free(s);
  return out;
}

// A key that OpenSSL's own generation made: its primes, and the modulus and private exponent it
// derived from them, which assembling the same primes must give again.
constexpr const char* kP =
    "F7C7EE3179CFA3933E3B6DBA9F9570006A2ED437DBFFE210A47EFA6EBBF0DE554A41F2DD1C7ACAF7B660BABB97E1F931"
    "5318EAD3A92D80BC45FA6AA21E2BE65549C10CFCDA864F52B23BE5F2DEC357653B04D7F47669A7864B4F412466C82D2E"
    "1A54338644A690331F7F63AF7BF4EE5D3B2ACC7C23BEE5C5256277720B27E0EF";
constexpr const char* kQ =
    "ED0480DF19B243A20FB281467B5A7A149A9A12871634EA3736464406ED19692697C4AAD90E92A3DE1A6121ED6F811BEA"
    "19726EE21170798B00DD30C9802D7623F8748035CAEA45B3CEB71F38CAAAACD16F9F33AF5DF755066F2A68912B0C2A26"
    "379386E66294AA2FE7E2EDC2C600F995568E1A418C31C481B3A4D1CF6E855361";
constexpr const char* kN =
    "E568735F6DAB6C6B6EEC3E866F946AA55B1377BABA3152B5E2BF07D66C556E40B19BCDB90146688136329F8D1BF7F7D0"
    "59B1EA89B9600180CA320A13A9F224D6A7F48431A938870F3BE4CEB5302468AE1BCA3DFC2D85B3603A6590EE269915B5"
    "08D82023344D4D01E91A1040617695E1C154023AA8DC26A4DCBA263992D8004A1063E17DC1FE48AA07A1A70C7CA14647"
    "11A1FD904AB64BBC97729F36A16568D58F114A6C2BF9C75AF84884B274388EAEC8F74AEB248C55131005E171BF2E330A"
    "4EDD15C2F966EC48CBB8238BE34040F822D19EB4C6CBE84D0998F2E0234A878FB2F0CB5CE56226179D7E817903715A23"
    "1149B3664F5DC2E1F0122A73B634B78F";
constexpr const char* kD =
    "2318DC51D4BAFDBEDFFD07C1D48F4DD3977FFE78D46498655857E69091096EF139DAFED9D78E988D7027C58E36A1B4C9"
    "ACF751CD194DCD5D11521F858BA20EADC28B5FB02356111FAD079FF24B77BE86289D43E771657BA074BEB63221389980"
    "1566CF5FE37012208133AA19D76F6795DED885F0C885C9E9BE1542A4DB48ED9E1D013211EF233B5BBACF7A904F356DC8"
    "007C3407FA34F1B57FEA3C9BB94363F24ECD8BC7DA934E25ACFAE6796EABA84A79C0CFE9DE97874F972B5BAE3356ACAF"
    "0B53144B1475633B32AA3EAFF518AB8FE3DD811AFE238A86E4F401E31FD707A10602F792F1C74D9756C1E03D205BCD08"
    "0B74314379049D5798EA62B2A75D0A21";

TEST(RsaKeyFromPrimesTest, AssemblesTheKeyOpenSslDerivesFromTheSamePrimes) {
  // Either order of the primes gives the same key.
  for (bool swapped : {false, true}) {
    auto p = Hex(kP), q = Hex(kQ);
    auto key = swapped ? RsaKeyFromPrimes(q.get(), p.get()) : RsaKeyFromPrimes(p.get(), q.get());
    ASSERT_TRUE(key.has_value()) << key.error().message();
    EXPECT_EQ(key->Bits(), 2048);
    EXPECT_EQ(HexOf(Param(*key, OSSL_PKEY_PARAM_RSA_N).get()), kN);
    EXPECT_EQ(HexOf(Param(*key, OSSL_PKEY_PARAM_RSA_D).get()), kD);
    // kP begins with F7 and kQ with ED, so kP is the larger and must come out as the first factor
    // even when the arguments were swapped.
    EXPECT_EQ(HexOf(Param(*key, OSSL_PKEY_PARAM_RSA_FACTOR1).get()), kP);
    EXPECT_EQ(HexOf(Param(*key, OSSL_PKEY_PARAM_RSA_FACTOR2).get()), kQ);
    auto pub = key->Public();
    ASSERT_TRUE(pub.has_value());
    // The comparisons above leave out the CRT values. A round trip through encryption and
    // decryption shows that the assembled key works as a whole.
    auto sealed = crypto::OaepSha512Encrypt(*pub, "wss://console/ticket");
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(crypto::OaepSha512Decrypt(*key, *sealed).value_or(""), "wss://console/ticket");
  }
}

TEST(RsaKeyFromPrimesTest, RefusesPrimesThatBreakTheRules) {
  auto p = Hex(kP), q = Hex(kQ);
  std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
  // The next prime above p: |p - q| far below 2^(1024 - 100).
  Bn near(BN_dup(p.get()));
  // p is odd, so steps of 2 visit only odd numbers, and the result is a true prime pair partner
  // that fails on distance alone.
  do {
    ASSERT_EQ(BN_add_word(near.get(), 2), 1);
  } while (BN_check_prime(near.get(), ctx.get(), nullptr) != 1);
  // An odd composite of the right size that passes the other rules, which only the key check finds.
  Bn composite(BN_dup(p.get())), less(BN_new()), gcd(BN_new()), e(BN_new());
  ASSERT_EQ(BN_set_word(e.get(), 65537), 1);
  for (;;) {
    ASSERT_EQ(BN_add_word(composite.get(), 2), 1);
    ASSERT_TRUE(BN_copy(less.get(), composite.get()) && BN_sub_word(less.get(), 1));
    ASSERT_EQ(BN_gcd(gcd.get(), less.get(), e.get(), ctx.get()), 1);
    // The gcd condition matters: without it, e might have no inverse and the refusal would come
    // earlier with another message. Comparing with 0 accepts only a number found composite, since
    // an error is reported as -1.
    if (BN_is_one(gcd.get()) && BN_check_prime(composite.get(), ctx.get(), nullptr) == 0) break;
  }
  // A number of half the size.
  auto small =
      Hex("F7C7EE3179CFA3933E3B6DBA9F9570006A2ED437DBFFE210A47EFA6EBBF0DE554A41F2DD1C7ACAF7B660BABB97E1F9"
          "315318EAD3A92D80BC45FA6AA21E2BE657");
  // The small number has 512 bits, which meets the minimum, so its case fails because the sizes
  // differ. In the first case the difference is exactly 0.
  struct Case {
    const BIGNUM* p;
    const BIGNUM* q;
    std::string error;
  } cases[] = {
      {p.get(), p.get(), "assemble RSA key: p and q are too close"},
      {p.get(), near.get(), "assemble RSA key: p and q are too close"},
      {p.get(), small.get(), "assemble RSA key: the primes must have the same size, 512 bits or more"},
      {composite.get(), q.get(), "assemble RSA key: the key check failed"},
  };
  for (const auto& c : cases) {
    auto key = RsaKeyFromPrimes(c.p, c.q);
    ASSERT_FALSE(key.has_value()) << c.error;
    EXPECT_TRUE(key.error().message().starts_with(c.error)) << key.error().message();
  }
}

// What every generated key must satisfy, whatever the primes drawn: the rules of the sequential
// construction, checked here with plain arithmetic rather than by the code under test.
void ExpectStandardKey(const crypto::PrivateKey& key, int bits) {
  // An ASSERT in this helper leaves only the helper, so the calling test carries on with its next
  // step after such a failure.
  std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
  auto n = Param(key, OSSL_PKEY_PARAM_RSA_N), e = Param(key, OSSL_PKEY_PARAM_RSA_E),
       d = Param(key, OSSL_PKEY_PARAM_RSA_D), p = Param(key, OSSL_PKEY_PARAM_RSA_FACTOR1),
       q = Param(key, OSSL_PKEY_PARAM_RSA_FACTOR2);
  EXPECT_EQ(BN_num_bits(n.get()), bits);
  EXPECT_TRUE(BN_is_word(e.get(), 65537));
  for (const BIGNUM* prime : {p.get(), q.get()}) {
    EXPECT_EQ(BN_num_bits(prime), bits / 2);
    // Bits count from 0, so a 1024-bit prime has its highest at 1023, already shown by the size
    // check, and this one is 1022.
    EXPECT_TRUE(BN_is_bit_set(prime, bits / 2 - 2)) << "top two bits";
    EXPECT_EQ(BN_check_prime(prime, ctx.get(), nullptr), 1);
    Bn prime1(BN_dup(prime)), gcd(BN_new());
    ASSERT_EQ(BN_sub_word(prime1.get(), 1), 1);
    ASSERT_EQ(BN_gcd(gcd.get(), prime1.get(), e.get(), ctx.get()), 1);
    EXPECT_TRUE(BN_is_one(gcd.get()));
  }
  Bn product(BN_new()), diff(BN_new()), bound(BN_new());
  ASSERT_EQ(BN_mul(product.get(), p.get(), q.get(), ctx.get()), 1);
  EXPECT_EQ(BN_cmp(product.get(), n.get()), 0);
  ASSERT_EQ(BN_sub(diff.get(), p.get(), q.get()), 1);
  // Dropping the sign gives |p - q|, so this check does not depend on which prime the key lists
  // first.
  BN_set_negative(diff.get(), 0);
  // The bound starts at zero, so setting one bit makes it a power of two: 2^412 for a 1024-bit key
  // and 2^924 for a 2048-bit one.
  ASSERT_EQ(BN_set_bit(bound.get(), bits / 2 - 100), 1);
  EXPECT_GT(BN_cmp(diff.get(), bound.get()), 0) << "|p - q| > 2^(bits/2 - 100)";
  // Cleared before it is used again, or the earlier bit would stay set and the bound would be the
  // sum of two powers.
  BN_zero(bound.get());
  ASSERT_EQ(BN_set_bit(bound.get(), bits / 2), 1);
  EXPECT_GT(BN_cmp(d.get(), bound.get()), 0) << "d > 2^(bits/2)";
  // e * d = 1 modulo lcm(p - 1, q - 1): then m^(ed) = m for every m.
  Bn p1(BN_dup(p.get())), q1(BN_dup(q.get())), phi(BN_new()), g(BN_new()), lcm(BN_new()), rest(BN_new());
  ASSERT_TRUE(BN_sub_word(p1.get(), 1) && BN_sub_word(q1.get(), 1));
  ASSERT_TRUE(BN_mul(phi.get(), p1.get(), q1.get(), ctx.get()) && BN_gcd(g.get(), p1.get(), q1.get(), ctx.get()));
  ASSERT_TRUE(BN_div(lcm.get(), nullptr, phi.get(), g.get(), ctx.get()));
  // Multiplying back tests d without computing an inverse, so it takes a different route from the
  // code under test.
  ASSERT_TRUE(BN_mod_mul(rest.get(), e.get(), d.get(), lcm.get(), ctx.get()));
  EXPECT_TRUE(BN_is_one(rest.get()));
}

TEST(GenerateRsaKeyOnTwoThreadsTest, EveryKeyIsAStandardKey) {
  // A set drops duplicates, so a repeated modulus would leave fewer entries than keys made. The
  // expected 28 is 24 + 4 and must follow the counts below.
  std::set<std::string> moduli;
  struct Size {
    int bits, keys;
  } sizes[] = {{1024, 24}, {2048, 4}};
  for (const auto& size : sizes) {
    for (int i = 0; i < size.keys; ++i) {
      auto key = GenerateRsaKeyOnTwoThreads(size.bits);
      ASSERT_TRUE(key.has_value()) << key.error().message();
      ExpectStandardKey(*key, size.bits);
      moduli.insert(HexOf(Param(*key, OSSL_PKEY_PARAM_RSA_N).get()));
      // The padding takes 2 * 64 + 2 = 130 bytes with SHA-512, and a 1024-bit modulus has only
      // 128.
      if (size.bits < 2048) continue;  // OAEP with SHA-512 needs more room than 1024 bits give
      auto sealed = crypto::OaepSha512Encrypt(*key->Public(), "ticket");
      ASSERT_TRUE(sealed.has_value());
      EXPECT_EQ(crypto::OaepSha512Decrypt(*key, *sealed).value_or(""), "ticket");
    }
  }
  EXPECT_EQ(moduli.size(), 28u);  // no two keys alike
}

TEST(GenerateRsaKeyOnTwoThreadsTest, StopEndsBothSearchesAndBadSizesAreRefused) {
  // The flag is set before the call, so the outcome does not depend on timing: both searches see
  // it the first time OpenSSL calls back.
  std::atomic<bool> stop{true};
  auto stopped = GenerateRsaKeyOnTwoThreads(2048, &stop);
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error().message(), crypto::kGenerationStopped);
  // Each size breaks one half of the condition: 512 is even but too small, and 2047 is large
  // enough but odd.
  for (int bits : {512, 2047}) {
    auto key = GenerateRsaKeyOnTwoThreads(bits);
    ASSERT_FALSE(key.has_value()) << bits;
    EXPECT_EQ(key.error().message(), "generate RSA key: " + std::to_string(bits) + " bits is too small or odd");
  }
}

}  // namespace
}  // namespace orx::speedups
