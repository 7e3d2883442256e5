// RSA keys whose two primes are searched for at the same time, on the calling thread and one
// more, instead of one after the other as OpenSSL's own key generation (crypto::GenerateRsaKey)
// does. Budget: `make bench`'s "two-thread keys / single call" (at most 0.9x idle, 1x with a busy
// processor): 0.677x idle and 0.817x busy when it was switched on, which brought vm's whole
// web-console run to about 0.8x of the single call's.
//
// Each prime comes from OpenSSL's probable prime generation as it is (BN_generate_prime_ex2: the
// system's random source through OpenSSL's generator, the top two bits set so that two primes
// make a modulus of exactly twice their size, a sieve of small primes and OpenSSL's own count of
// Miller-Rabin rounds, 64 at these sizes) and is taken only when gcd(e, p - 1) = 1. The pair is
// refused, and searched for again, when |p - q| <= 2^(bits/2 - 100) or d <= 2^(bits/2), as the
// random prime construction of FIPS 186-4 B.3.3 and SP 800-56B ask. The key is then assembled with
// EVP_PKEY_fromdata and handed out only when EVP_PKEY_check and EVP_PKEY_pairwise_check pass.
#pragma once

#include <openssl/types.h>

#include <atomic>

#include "platform/crypto/rsa_key.h"
#include "platform/errors/error.h"

namespace orx::speedups {

// A new RSA key of `bits` bits (even, at least 1024) with the public exponent 65537. Setting
// `*stop` ends both searches at their next step with crypto::kGenerationStopped.
errors::Result<crypto::PrivateKey> GenerateRsaKeyOnTwoThreads(int bits, const std::atomic<bool>* stop = nullptr);

// The key with the primes p and q and the exponent 65537 (d = e^-1 mod lcm(p - 1, q - 1), the
// CRT values from it), refused with the reason when the primes break one of the rules above or
// OpenSSL's checks fail.
errors::Result<crypto::PrivateKey> RsaKeyFromPrimes(const BIGNUM* p, const BIGNUM* q);

}  // namespace orx::speedups
