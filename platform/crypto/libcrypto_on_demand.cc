// The OpenSSL functions this program calls, defined here so that the program does not name
// libcrypto as a library to load at start: each loads the library on its first call and forwards
// to it. Commands that never touch a key or a certificate (version, info, help) then start
// without mapping and relocating libcrypto's several megabytes. Linked only into the program;
// libcurl, when loaded later, finds the same library already in memory.
//
// Every definition repeats OpenSSL's own declaration, so the compiler checks each signature.
#include <dlfcn.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr const char* kLibrary = "libcrypto.so.3";

[[noreturn]] void Unavailable(const char* what) {
  // Nothing can go on without the library, as when the loader cannot find it at start; the
  // loader's status for that case.
  std::fprintf(stderr, "vm: cannot load %s: %s\n", kLibrary, what);
  std::fflush(stderr);
  _exit(127);
}

void* Library() {
  static void* const handle = [] {
    void* h = dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
    if (h == nullptr) Unavailable(dlerror());
    return h;
  }();
  return handle;
}

template <typename Fn>
Fn Resolve(const char* name) {
  void* fn = dlsym(Library(), name);
  if (fn == nullptr) Unavailable(name);
  return reinterpret_cast<Fn>(fn);
}

}  // namespace

// FORWARD(result, name, (parameters), (arguments)): the function, resolved once.
#define FORWARD(ret, name, params, args)                    \
  extern "C" ret name params {                              \
    static const auto real = Resolve<ret(*) params>(#name); \
    return real args;                                       \
  }

FORWARD(void, BIO_free_all, (BIO * a), (a))
FORWARD(BIO*, BIO_new_mem_buf, (const void* buf, int len), (buf, len))
FORWARD(int, BN_bn2binpad, (const BIGNUM* a, unsigned char* to, int tolen), (a, to, tolen))
FORWARD(void, BN_free, (BIGNUM * a), (a))
FORWARD(BIGNUM*, BN_new, (void), ())
FORWARD(int, BN_num_bits, (const BIGNUM* a), (a))
FORWARD(int, BN_set_word, (BIGNUM * a, BN_ULONG w), (a, w))
FORWARD(void, CRYPTO_free, (void* ptr, const char* file, int line), (ptr, file, line))
FORWARD(void, ERR_clear_error, (void), ())
FORWARD(unsigned long, ERR_get_error_all,
        (const char** file, int* line, const char** func, const char** data, int* flags),
        (file, line, func, data, flags))
FORWARD(unsigned long, ERR_peek_last_error, (void), ())
FORWARD(const char*, ERR_reason_error_string, (unsigned long e), (e))
FORWARD(int, EVP_Digest,
        (const void* data, size_t count, unsigned char* md, unsigned int* size, const EVP_MD* type, ENGINE* impl),
        (data, count, md, size, type, impl))
FORWARD(void, EVP_PKEY_CTX_free, (EVP_PKEY_CTX * ctx), (ctx))
FORWARD(EVP_PKEY_CTX*, EVP_PKEY_CTX_new_from_name, (OSSL_LIB_CTX * libctx, const char* name, const char* propquery),
        (libctx, name, propquery))
FORWARD(EVP_PKEY_CTX*, EVP_PKEY_CTX_new_from_pkey, (OSSL_LIB_CTX * libctx, EVP_PKEY* pkey, const char* propquery),
        (libctx, pkey, propquery))
FORWARD(int, EVP_PKEY_CTX_set1_rsa_keygen_pubexp, (EVP_PKEY_CTX * ctx, BIGNUM* pubexp), (ctx, pubexp))
FORWARD(int, EVP_PKEY_CTX_set_rsa_keygen_bits, (EVP_PKEY_CTX * ctx, int bits), (ctx, bits))
FORWARD(int, EVP_PKEY_CTX_set_rsa_mgf1_md_name, (EVP_PKEY_CTX * ctx, const char* mdname, const char* mdprops),
        (ctx, mdname, mdprops))
FORWARD(int, EVP_PKEY_CTX_set_rsa_oaep_md_name, (EVP_PKEY_CTX * ctx, const char* mdname, const char* mdprops),
        (ctx, mdname, mdprops))
FORWARD(int, EVP_PKEY_CTX_set_rsa_padding, (EVP_PKEY_CTX * ctx, int pad_mode), (ctx, pad_mode))
FORWARD(void, EVP_PKEY_CTX_set_cb, (EVP_PKEY_CTX * ctx, EVP_PKEY_gen_cb* cb), (ctx, cb))
FORWARD(void, EVP_PKEY_CTX_set_app_data, (EVP_PKEY_CTX * ctx, void* data), (ctx, data))
FORWARD(void*, EVP_PKEY_CTX_get_app_data, (EVP_PKEY_CTX * ctx), (ctx))
FORWARD(int, EVP_PKEY_decrypt,
        (EVP_PKEY_CTX * ctx, unsigned char* out, size_t* outlen, const unsigned char* in, size_t inlen),
        (ctx, out, outlen, in, inlen))
FORWARD(int, EVP_PKEY_decrypt_init, (EVP_PKEY_CTX * ctx), (ctx))
FORWARD(int, EVP_PKEY_encrypt,
        (EVP_PKEY_CTX * ctx, unsigned char* out, size_t* outlen, const unsigned char* in, size_t inlen),
        (ctx, out, outlen, in, inlen))
FORWARD(int, EVP_PKEY_encrypt_init, (EVP_PKEY_CTX * ctx), (ctx))
FORWARD(void, EVP_PKEY_free, (EVP_PKEY * pkey), (pkey))
FORWARD(int, EVP_PKEY_generate, (EVP_PKEY_CTX * ctx, EVP_PKEY** ppkey), (ctx, ppkey))
FORWARD(int, EVP_PKEY_get_bits, (const EVP_PKEY* pkey), (pkey))
FORWARD(int, EVP_PKEY_get_bn_param, (const EVP_PKEY* pkey, const char* key_name, BIGNUM** bn), (pkey, key_name, bn))
FORWARD(int, EVP_PKEY_get_size, (const EVP_PKEY* pkey), (pkey))
FORWARD(int, EVP_PKEY_is_a, (const EVP_PKEY* pkey, const char* name), (pkey, name))
FORWARD(int, EVP_PKEY_keygen_init, (EVP_PKEY_CTX * ctx), (ctx))
FORWARD(int, EVP_PKEY_up_ref, (EVP_PKEY * pkey), (pkey))
FORWARD(const EVP_MD*, EVP_sha256, (void), ())
FORWARD(int, PEM_read_bio, (BIO * bp, char** name, char** header, unsigned char** data, long* len),
        (bp, name, header, data, len))
FORWARD(EVP_PKEY*, PEM_read_bio_PrivateKey, (BIO * bp, EVP_PKEY** x, pem_password_cb* cb, void* u), (bp, x, cb, u))
FORWARD(int, X509_check_private_key, (const X509* x509, const EVP_PKEY* pkey), (x509, pkey))
FORWARD(void, X509_free, (X509 * a), (a))
FORWARD(EVP_PKEY*, d2i_PUBKEY, (EVP_PKEY * *a, const unsigned char** pp, long length), (a, pp, length))
FORWARD(EVP_PKEY*, d2i_PublicKey, (int type, EVP_PKEY** a, const unsigned char** pp, long length),
        (type, a, pp, length))
FORWARD(X509*, d2i_X509, (X509 * *a, const unsigned char** in, long len), (a, in, len))
FORWARD(int, i2d_PublicKey, (const EVP_PKEY* a, unsigned char** pp), (a, pp))
