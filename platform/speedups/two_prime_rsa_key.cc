/*
 * Makes an RSA key by searching for two primes in parallel and deriving the other numbers from
 * them. The calling thread and a helper each run SearchPrime, sharing one Stops through which a
 * failure on either side, or the caller's flag, ends both. Once the helper is joined, Assemble
 * orders the primes, applies the size and distance rules, computes the private values and has
 * OpenSSL check the result. Its Refusal says whether a new pair could do better, and only then
 * does the generator go round again. RsaKeyFromPrimes enters at Assemble with given primes and
 * makes a single attempt.
 */
#include "platform/speedups/two_prime_rsa_key.h"

#include <fmt/format.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "platform/crypto/openssl_error.h"

namespace orx::speedups {

namespace {

constexpr unsigned long kPublicExponent = 65537;

// Private numbers are cleared when freed.
struct BnFree {
  void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
struct BnCtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
struct GencbFree {
  void operator()(BN_GENCB* g) const { BN_GENCB_free(g); }
};
struct ParamBldFree {
  void operator()(OSSL_PARAM_BLD* b) const { OSSL_PARAM_BLD_free(b); }
};
// The private numbers come from secure BIGNUMs, so the builder keeps them in the secure heap,
// which this clears as it frees it.
struct ParamsFree {
  void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};

// Empty when the allocation fails, so callers test the pointer before use. The flag asks OpenSSL
// for its constant-time paths where it has them, as these numbers are private.
Bn SecureBn() {
  Bn b(BN_secure_new());
  if (b) BN_set_flags(b.get(), BN_FLG_CONSTTIME);
  return b;
}

// Both searches give up when the caller stops them or the other search failed.
struct Stops {
  const std::atomic<bool>* caller = nullptr;
  std::atomic<bool> other_failed{false};
  // Relaxed is enough for the caller's flag: it only asks for an end, and no other data is read on
  // the strength of it.
  bool stopped() const { return (caller != nullptr && caller->load(std::memory_order_relaxed)) || other_failed.load(); }
};

// OpenSSL calls this between the steps of a prime search; returning 0 makes BN_generate_prime_ex2
// give up and report failure.
int KeepSearching(int, int, BN_GENCB* cb) { return static_cast<const Stops*>(BN_GENCB_get_arg(cb))->stopped() ? 0 : 1; }

// One prime of `bits` bits with gcd(e, p - 1) = 1.
errors::Result<Bn> SearchPrime(int bits, const Stops& stops) {
  std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_secure_new());
  std::unique_ptr<BN_GENCB, GencbFree> cb(BN_GENCB_new());
  Bn p = SecureBn(), p1 = SecureBn();
  Bn gcd(BN_new()), e(BN_new());
  if (!ctx || !cb || !p || !p1 || !gcd || !e || BN_set_word(e.get(), kPublicExponent) != 1)
    return errors::Fail(crypto::OpenSslError("generate RSA key"));
  BN_GENCB_set(cb.get(), KeepSearching, const_cast<Stops*>(&stops));
  for (;;) {
    if (BN_generate_prime_ex2(p.get(), bits, 0, nullptr, nullptr, cb.get(), ctx.get()) != 1) {
      // A stopped search and a real OpenSSL failure both arrive here as a failed call, so the
      // flags tell them apart. A stop is no OpenSSL error, and the queue is cleared so that
      // nothing left in it is reported for a later call.
      if (stops.stopped()) {
        crypto::ClearOpenSslErrors();
        return errors::Fail(std::string(crypto::kGenerationStopped));
      }
      return errors::Fail(crypto::OpenSslError("generate RSA key"));
    }
    if (BN_sub(p1.get(), p.get(), BN_value_one()) != 1 || BN_gcd(gcd.get(), p1.get(), e.get(), ctx.get()) != 1)
      return errors::Fail(crypto::OpenSslError("generate RSA key"));
    // 65537 is prime, so the gcd is either 1 or 65537. In the second case e would have no inverse
    // modulo p - 1, and another prime is drawn.
    if (BN_is_one(gcd.get())) return p;
  }
}

// Why a pair of primes cannot make a key; a pair that is merely unlucky is searched for again.
struct Refusal {
  errors::Error error;
  // Set only for the two distance rules, which a fresh random pair can be expected to meet; other
  // refusals would end a generation.
  bool search_again = false;
};

// 2^exponent; empty when OpenSSL fails.
Bn Power2(int exponent) {
  Bn b(BN_new());
  if (!b) return b;
  BN_zero(b.get());
  if (BN_set_bit(b.get(), exponent) != 1) b.reset();
  return b;
}

// Takes the primes in either order and leaves them unchanged, working on secure copies. OpenSSL
// failures become a Refusal that ends the attempt.
std::expected<crypto::PrivateKey, Refusal> Assemble(const BIGNUM* p_in, const BIGNUM* q_in) {
  auto fail = [](std::string_view what) { return std::unexpected(Refusal{crypto::OpenSslError(what), false}); };
  auto refuse = [](std::string reason, bool again) {
    return std::unexpected(Refusal{errors::Error("assemble RSA key: " + std::move(reason)), again});
  };
  // p > q, as OpenSSL's own generation orders them.
  if (BN_cmp(p_in, q_in) < 0) std::swap(p_in, q_in);
  const int half = BN_num_bits(p_in);
  if (half < 512 || BN_num_bits(q_in) != half)
    return refuse("the primes must have the same size, 512 bits or more", false);
  const int bits = 2 * half;

  std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_secure_new());
  Bn p = SecureBn(), q = SecureBn(), n(BN_new()), e(BN_new()), diff(BN_new()), p1 = SecureBn(), q1 = SecureBn(),
     phi = SecureBn(), gcd = SecureBn(), lcm = SecureBn(), d = SecureBn(), dp = SecureBn(), dq = SecureBn(),
     qinv = SecureBn();
  // For 1024-bit primes these are 2^924 and 2^1024.
  auto bound_pq = Power2(half - 100), bound_d = Power2(half);
  if (!ctx || !p || !q || !n || !e || !diff || !p1 || !q1 || !phi || !gcd || !lcm || !d || !dp || !dq || !qinv ||
      !bound_pq || !bound_d || !BN_copy(p.get(), p_in) || !BN_copy(q.get(), q_in) ||
      BN_set_word(e.get(), kPublicExponent) != 1) {
    return fail("assemble RSA key");
  }
  if (BN_mul(n.get(), p.get(), q.get(), ctx.get()) != 1) return fail("assemble RSA key");
  // Two numbers of equal size can give a product one bit short. Primes with their top two bits set
  // cannot: each is at least 3/4 of 2^half, and 9/16 is still above 1/2.
  if (BN_num_bits(n.get()) != bits) return refuse(fmt::format("the modulus has fewer than {} bits", bits), false);
  if (BN_sub(diff.get(), p.get(), q.get()) != 1) return fail("assemble RSA key");
  // The swap above makes p the larger, so the difference is not negative; equal primes give 0 and
  // are refused here.
  if (BN_cmp(diff.get(), bound_pq.get()) <= 0) return refuse("p and q are too close", true);
  // The lcm comes from phi / gcd. In small numbers, p = 11 and q = 7 give phi = 60, gcd = 2 and
  // lcm = 30.
  if (BN_sub(p1.get(), p.get(), BN_value_one()) != 1 || BN_sub(q1.get(), q.get(), BN_value_one()) != 1 ||
      BN_mul(phi.get(), p1.get(), q1.get(), ctx.get()) != 1 || BN_gcd(gcd.get(), p1.get(), q1.get(), ctx.get()) != 1 ||
      BN_div(lcm.get(), nullptr, phi.get(), gcd.get(), ctx.get()) != 1) {
    return fail("assemble RSA key");
  }
  // Continuing with e = 7 for illustration: d = 13, since 7 * 13 = 91 = 3 * 30 + 1. Then dp = 13
  // mod 10 = 3, dq = 13 mod 6 = 1, and qinv = 8, since 7 * 8 = 56 = 5 * 11 + 1.
  if (BN_mod_inverse(d.get(), e.get(), lcm.get(), ctx.get()) == nullptr)
    return refuse("the public exponent is not invertible modulo lcm(p - 1, q - 1)", false);
  if (BN_cmp(d.get(), bound_d.get()) <= 0) return refuse("the private exponent is too small", true);
  if (BN_div(nullptr, dp.get(), d.get(), p1.get(), ctx.get()) != 1 ||
      BN_div(nullptr, dq.get(), d.get(), q1.get(), ctx.get()) != 1 ||
      BN_mod_inverse(qinv.get(), q.get(), p.get(), ctx.get()) == nullptr) {
    return fail("assemble RSA key");
  }

  std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> build(OSSL_PARAM_BLD_new());
  if (!build) return fail("assemble RSA key");
  const std::pair<const char*, const BIGNUM*> numbers[] = {
      {OSSL_PKEY_PARAM_RSA_N, n.get()},          {OSSL_PKEY_PARAM_RSA_E, e.get()},
      {OSSL_PKEY_PARAM_RSA_D, d.get()},          {OSSL_PKEY_PARAM_RSA_FACTOR1, p.get()},
      {OSSL_PKEY_PARAM_RSA_FACTOR2, q.get()},    {OSSL_PKEY_PARAM_RSA_EXPONENT1, dp.get()},
      {OSSL_PKEY_PARAM_RSA_EXPONENT2, dq.get()}, {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, qinv.get()},
  };
  // The builder refers to these numbers until OSSL_PARAM_BLD_to_param copies them out, so they
  // must stay alive until then.
  for (const auto& [name, value] : numbers) {
    if (OSSL_PARAM_BLD_push_BN(build.get(), name, value) != 1) return fail("assemble RSA key");
  }
  std::unique_ptr<OSSL_PARAM, ParamsFree> params(OSSL_PARAM_BLD_to_param(build.get()));
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> from(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* raw = nullptr;
  if (!params || !from || EVP_PKEY_fromdata_init(from.get()) != 1 ||
      EVP_PKEY_fromdata(from.get(), &raw, EVP_PKEY_KEYPAIR, params.get()) != 1) {
    return fail("assemble RSA key");
  }
  crypto::PrivateKey key(raw);
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> check(EVP_PKEY_CTX_new_from_pkey(nullptr, raw, nullptr));
  if (!check) return fail("assemble RSA key");
  // The arithmetic above can succeed for a composite p or q; this check is what tests that they
  // are prime.
  if (EVP_PKEY_check(check.get()) != 1) return fail("assemble RSA key: the key check failed");
  if (EVP_PKEY_pairwise_check(check.get()) != 1) return fail("assemble RSA key: the pairwise check failed");
  return key;
}

}  // namespace

errors::Result<crypto::PrivateKey> RsaKeyFromPrimes(const BIGNUM* p, const BIGNUM* q) {
  auto key = Assemble(p, q);
  // search_again is dropped here: the primes are the caller's, and trying them again would change
  // nothing.
  if (!key) return errors::Fail(key.error().error);
  return std::move(*key);
}

errors::Result<crypto::PrivateKey> GenerateRsaKeyOnTwoThreads(int bits, const std::atomic<bool>* stop) {
  // An odd size cannot be split into two equal halves, and 1024 gives the 512-bit primes that
  // Assemble takes at the least.
  if (bits < 1024 || bits % 2 != 0)
    return errors::Fail(fmt::format("generate RSA key: {} bits is too small or odd", bits));
  for (;;) {
    // Made anew for each round, so other_failed starts out false, while the caller's flag carries
    // over.
    Stops stops;
    stops.caller = stop;
    std::optional<errors::Result<Bn>> q;
    // The helper works on this frame's stops and q by reference, so it must be joined before the
    // frame is left.
    std::thread other([&] {
      q = SearchPrime(bits / 2, stops);
      if (!*q) stops.other_failed = true;
    });
    auto p = SearchPrime(bits / 2, stops);
    if (!p) stops.other_failed = true;
    // The join also makes q readable here without a lock, as the helper has finished writing it.
    other.join();
    if (!p || !*q) {
      // The search that failed first stopped the other: its error is the one to report.
      if (p) return errors::Fail(q->error());
      // If p's search ended as stopped and q's failed in earnest, q's error is returned. When the
      // caller stopped both, either error says the same.
      if (*q || p.error().message() != crypto::kGenerationStopped) return errors::Fail(p.error());
      return errors::Fail(q->error());
    }
    auto key = Assemble(p->get(), (*q)->get());
    if (key) return std::move(*key);
    // Only an unlucky pair leads to another round, and both primes are then discarded.
    if (!key.error().search_again) return errors::Fail(key.error().error);
  }
}

}  // namespace orx::speedups
