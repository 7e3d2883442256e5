// The OpenSSL functions this program calls, defined here so that the program does not name
// libcrypto as a library to load at start: the first call of any of them loads the library and
// binds every one (OnDemandLibrary), and each forwards to its target. Commands that never touch a
// key or a certificate (version, info, help) then start without mapping and relocating
// libcrypto's several megabytes. Budget: `make bench`'s "vm version / C hello" (at most 1.6x):
// 1.4x so on a two-core machine, where libcrypto's loading (2.8 ms there, 1.1 ms on a fast one)
// would make it about 2.1x. Linked only into the program; libcurl, when loaded later, finds the
// same library already in memory. Libraries and tests link libcrypto directly.
//
// A missing library or function ends the program at the first call, with the library and the
// function named (OnDemandLibrary::Function): OpenSSL's signatures leave no way to return the
// error. The program's first call comes from its main thread, setting OpenSSL up before the key
// worker starts (crypto::SetUpOpenSsl), so no other thread is inside OpenSSL then.
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/params.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>

#include "platform/speedups/on_demand_library.h"

// X(result, name, (parameters), (arguments)) for each function.
#define ORX_LIBCRYPTO_FUNCTIONS(X)                                                                                     \
  X(void, BIO_free_all, (BIO * a), (a))                                                                                \
  X(BIO*, BIO_new_mem_buf, (const void* buf, int len), (buf, len))                                                     \
  X(void, BN_CTX_free, (BN_CTX * c), (c))                                                                              \
  X(BN_CTX*, BN_CTX_secure_new, (void), ())                                                                            \
  X(void, BN_GENCB_free, (BN_GENCB * cb), (cb))                                                                        \
  X(void*, BN_GENCB_get_arg, (BN_GENCB * cb), (cb))                                                                    \
  X(BN_GENCB*, BN_GENCB_new, (void), ())                                                                               \
  X(void, BN_GENCB_set, (BN_GENCB * gencb, int (*callback)(int, int, BN_GENCB*), void* cb_arg),                        \
    (gencb, callback, cb_arg))                                                                                         \
  X(int, BN_bn2binpad, (const BIGNUM* a, unsigned char* to, int tolen), (a, to, tolen))                                \
  X(void, BN_clear_free, (BIGNUM * a), (a))                                                                            \
  X(int, BN_cmp, (const BIGNUM* a, const BIGNUM* b), (a, b))                                                           \
  X(BIGNUM*, BN_copy, (BIGNUM * a, const BIGNUM* b), (a, b))                                                           \
  X(int, BN_div, (BIGNUM * dv, BIGNUM * rem, const BIGNUM* m, const BIGNUM* d, BN_CTX* ctx), (dv, rem, m, d, ctx))     \
  X(void, BN_free, (BIGNUM * a), (a))                                                                                  \
  X(int, BN_gcd, (BIGNUM * r, const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx), (r, a, b, ctx))                          \
  X(int, BN_generate_prime_ex2,                                                                                        \
    (BIGNUM * ret, int bits, int safe, const BIGNUM* add, const BIGNUM* rem, BN_GENCB* cb, BN_CTX* ctx),               \
    (ret, bits, safe, add, rem, cb, ctx))                                                                              \
  X(int, BN_is_one, (const BIGNUM* a), (a))                                                                            \
  X(BIGNUM*, BN_mod_inverse, (BIGNUM * ret, const BIGNUM* a, const BIGNUM* n, BN_CTX* ctx), (ret, a, n, ctx))          \
  X(int, BN_mul, (BIGNUM * r, const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx), (r, a, b, ctx))                          \
  X(BIGNUM*, BN_new, (void), ())                                                                                       \
  X(int, BN_num_bits, (const BIGNUM* a), (a))                                                                          \
  X(BIGNUM*, BN_secure_new, (void), ())                                                                                \
  X(int, BN_set_bit, (BIGNUM * a, int n), (a, n))                                                                      \
  X(void, BN_set_flags, (BIGNUM * b, int n), (b, n))                                                                   \
  X(int, BN_set_word, (BIGNUM * a, BN_ULONG w), (a, w))                                                                \
  X(int, BN_sub, (BIGNUM * r, const BIGNUM* a, const BIGNUM* b), (r, a, b))                                            \
  X(const BIGNUM*, BN_value_one, (void), ())                                                                           \
  X(void, BN_zero_ex, (BIGNUM * a), (a))                                                                               \
  X(void, CRYPTO_free, (void* ptr, const char* file, int line), (ptr, file, line))                                     \
  X(void, ERR_clear_error, (void), ())                                                                                 \
  X(unsigned long, ERR_get_error_all,                                                                                  \
    (const char** file, int* line, const char** func, const char** data, int* flags), (file, line, func, data, flags)) \
  X(unsigned long, ERR_peek_last_error, (void), ())                                                                    \
  X(const char*, ERR_reason_error_string, (unsigned long e), (e))                                                      \
  X(int, EVP_Digest,                                                                                                   \
    (const void* data, size_t count, unsigned char* md, unsigned int* size, const EVP_MD* type, ENGINE* impl),         \
    (data, count, md, size, type, impl))                                                                               \
  X(void, EVP_PKEY_CTX_free, (EVP_PKEY_CTX * ctx), (ctx))                                                              \
  X(void*, EVP_PKEY_CTX_get_app_data, (EVP_PKEY_CTX * ctx), (ctx))                                                     \
  X(EVP_PKEY_CTX*, EVP_PKEY_CTX_new_from_name, (OSSL_LIB_CTX * libctx, const char* name, const char* propquery),       \
    (libctx, name, propquery))                                                                                         \
  X(EVP_PKEY_CTX*, EVP_PKEY_CTX_new_from_pkey, (OSSL_LIB_CTX * libctx, EVP_PKEY * pkey, const char* propquery),        \
    (libctx, pkey, propquery))                                                                                         \
  X(int, EVP_PKEY_CTX_set1_rsa_keygen_pubexp, (EVP_PKEY_CTX * ctx, BIGNUM * pubexp), (ctx, pubexp))                    \
  X(void, EVP_PKEY_CTX_set_app_data, (EVP_PKEY_CTX * ctx, void* data), (ctx, data))                                    \
  X(void, EVP_PKEY_CTX_set_cb, (EVP_PKEY_CTX * ctx, EVP_PKEY_gen_cb * cb), (ctx, cb))                                  \
  X(int, EVP_PKEY_CTX_set_rsa_keygen_bits, (EVP_PKEY_CTX * ctx, int bits), (ctx, bits))                                \
  X(int, EVP_PKEY_CTX_set_rsa_mgf1_md_name, (EVP_PKEY_CTX * ctx, const char* mdname, const char* mdprops),             \
    (ctx, mdname, mdprops))                                                                                            \
  X(int, EVP_PKEY_CTX_set_rsa_oaep_md_name, (EVP_PKEY_CTX * ctx, const char* mdname, const char* mdprops),             \
    (ctx, mdname, mdprops))                                                                                            \
  X(int, EVP_PKEY_CTX_set_rsa_padding, (EVP_PKEY_CTX * ctx, int pad_mode), (ctx, pad_mode))                            \
  X(int, EVP_PKEY_check, (EVP_PKEY_CTX * ctx), (ctx))                                                                  \
  X(int, EVP_PKEY_decrypt,                                                                                             \
    (EVP_PKEY_CTX * ctx, unsigned char* out, size_t* outlen, const unsigned char* in, size_t inlen),                   \
    (ctx, out, outlen, in, inlen))                                                                                     \
  X(int, EVP_PKEY_decrypt_init, (EVP_PKEY_CTX * ctx), (ctx))                                                           \
  X(int, EVP_PKEY_encrypt,                                                                                             \
    (EVP_PKEY_CTX * ctx, unsigned char* out, size_t* outlen, const unsigned char* in, size_t inlen),                   \
    (ctx, out, outlen, in, inlen))                                                                                     \
  X(int, EVP_PKEY_encrypt_init, (EVP_PKEY_CTX * ctx), (ctx))                                                           \
  X(void, EVP_PKEY_free, (EVP_PKEY * pkey), (pkey))                                                                    \
  X(int, EVP_PKEY_fromdata, (EVP_PKEY_CTX * ctx, EVP_PKEY * *ppkey, int selection, OSSL_PARAM param[]),                \
    (ctx, ppkey, selection, param))                                                                                    \
  X(int, EVP_PKEY_fromdata_init, (EVP_PKEY_CTX * ctx), (ctx))                                                          \
  X(int, EVP_PKEY_generate, (EVP_PKEY_CTX * ctx, EVP_PKEY * *ppkey), (ctx, ppkey))                                     \
  X(int, EVP_PKEY_get_bits, (const EVP_PKEY* pkey), (pkey))                                                            \
  X(int, EVP_PKEY_get_bn_param, (const EVP_PKEY* pkey, const char* key_name, BIGNUM** bn), (pkey, key_name, bn))       \
  X(int, EVP_PKEY_get_size, (const EVP_PKEY* pkey), (pkey))                                                            \
  X(int, EVP_PKEY_is_a, (const EVP_PKEY* pkey, const char* name), (pkey, name))                                        \
  X(int, EVP_PKEY_keygen_init, (EVP_PKEY_CTX * ctx), (ctx))                                                            \
  X(int, EVP_PKEY_pairwise_check, (EVP_PKEY_CTX * ctx), (ctx))                                                         \
  X(int, EVP_PKEY_up_ref, (EVP_PKEY * pkey), (pkey))                                                                   \
  X(const EVP_MD*, EVP_sha256, (void), ())                                                                             \
  X(int, OPENSSL_init_crypto, (uint64_t opts, const OPENSSL_INIT_SETTINGS* settings), (opts, settings))                \
  X(void, OSSL_PARAM_BLD_free, (OSSL_PARAM_BLD * bld), (bld))                                                          \
  X(OSSL_PARAM_BLD*, OSSL_PARAM_BLD_new, (void), ())                                                                   \
  X(int, OSSL_PARAM_BLD_push_BN, (OSSL_PARAM_BLD * bld, const char* key, const BIGNUM* bn), (bld, key, bn))            \
  X(OSSL_PARAM*, OSSL_PARAM_BLD_to_param, (OSSL_PARAM_BLD * bld), (bld))                                               \
  X(void, OSSL_PARAM_free, (OSSL_PARAM * p), (p))                                                                      \
  X(int, PEM_read_bio, (BIO * bp, char** name, char** header, unsigned char** data, long* len),                        \
    (bp, name, header, data, len))                                                                                     \
  X(EVP_PKEY*, PEM_read_bio_PrivateKey, (BIO * bp, EVP_PKEY * *x, pem_password_cb * cb, void* u), (bp, x, cb, u))      \
  X(int, X509_check_private_key, (const X509* x509, const EVP_PKEY* pkey), (x509, pkey))                               \
  X(void, X509_free, (X509 * a), (a))                                                                                  \
  X(int, i2d_PublicKey, (const EVP_PKEY* a, unsigned char** pp), (a, pp))                                              \
  X(EVP_PKEY*, d2i_PUBKEY, (EVP_PKEY * *a, const unsigned char** pp, long length), (a, pp, length))                    \
  X(EVP_PKEY*, d2i_PublicKey, (int type, EVP_PKEY** a, const unsigned char** pp, long length), (type, a, pp, length))  \
  X(X509*, d2i_X509, (X509 * *a, const unsigned char** in, long len), (a, in, len))

namespace {

// The names to look up in the library, in table order. They and the indices below come from the
// same table, so the name at a position belongs to the enumerator with that number: BIO_free_all
// is first in both, at 0, and BIO_new_mem_buf second, at 1. Add a function by adding a row to the
// table, not by editing either list: a shift of one would bind a function to its neighbour's
// address, and the call would go through a pointer of the wrong type without the compiler
// noticing. The order of the rows carries no meaning, so a new row can go anywhere.
const char* const kNames[] = {ORX_ON_DEMAND_NAMES(ORX_LIBCRYPTO_FUNCTIONS)};
// One enumerator for each row, used as the position of that function in kNames. The enum is
// unscoped and based on std::size_t, so an enumerator serves as an array position without a cast.
// The numbers shift when a row is inserted, which is harmless because names and indices are
// rebuilt together. libcurl_on_demand.cc declares its own kNames, Index and Library in the global
// scope too; the unnamed namespace around each set keeps them apart when both files are linked
// into one program, where two external functions called Library() would clash.
enum Index : std::size_t { ORX_ON_DEMAND_INDICES(ORX_LIBCRYPTO_FUNCTIONS) };

// The single library object that the forwarders share. A static inside a function is built when
// control first reaches it, so a command that never calls OpenSSL never builds it; at namespace
// scope it would be built at every start, against the purpose of this code. It also means that a
// call made while another file's globals are being initialised finds a finished object, whatever
// order the files are initialised in. If two threads arrive together, the language makes one wait
// while the other builds it, so there is one object and one construction.
const orx::speedups::OnDemandLibrary& Library() {
  // The name is the soname of OpenSSL 3, with its ABI number. The table depends on that major
  // version: EVP_PKEY_generate, EVP_PKEY_fromdata and the OSSL_PARAM_BLD functions do not exist
  // before 3.0. A plain libcrypto.so usually comes only with the development files, and it may
  // point to another ABI, where a name could be found but take different arguments. Changing the
  // number therefore means building against the matching headers and checking each row again.
  // kNames has static storage, so it stays valid for as long as the library object lives.
  static const orx::speedups::OnDemandLibrary library("libcrypto.so.3", kNames);
  // Returned by const reference, so callers use the one object and its bindings instead of a copy.
  // Once it is built, reaching this line costs little more than a check that the static is
  // initialised, which matters because small functions such as BN_cmp or BN_is_one may be called
  // in loops.
  return library;
}

}  // namespace

// The forwarders stand outside the unnamed namespace because they need external linkage and
// OpenSSL's own names for the linker to resolve the program's calls to them. The result and
// parameter types in a row must be exactly those the headers declare. The table holds the names
// that remain after the headers' macros are expanded: OPENSSL_free(p) calls CRYPTO_free with a
// file and line, and BN_zero calls BN_zero_ex. A call to a function without a row stays unresolved
// when the program is linked. No function in the table is variadic, so naming the parameters is
// enough to pass everything on.
ORX_ON_DEMAND_FORWARDERS(ORX_LIBCRYPTO_FUNCTIONS)
