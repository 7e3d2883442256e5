#include "platform/crypto/rsa_oaep.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <memory>

#include "platform/crypto/openssl_error.h"

namespace orx::crypto {
namespace {

constexpr std::size_t kSha512Size = 64;

struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

std::size_t ModulusBytes(const EVP_PKEY* key) {
  return key == nullptr ? 0 : static_cast<std::size_t>(EVP_PKEY_get_size(key));
}

// Sets OAEP with SHA-512 for the digest and MGF1; the label stays empty.
bool SetOaepSha512(EVP_PKEY_CTX* ctx) {
  return EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) == 1 &&
         EVP_PKEY_CTX_set_rsa_oaep_md_name(ctx, "SHA512", nullptr) == 1 &&
         EVP_PKEY_CTX_set_rsa_mgf1_md_name(ctx, "SHA512", nullptr) == 1;
}

// EVP_PKEY_encrypt and EVP_PKEY_decrypt: first asked for the output size, then run.
using PkeyCipher = int (*)(EVP_PKEY_CTX*, unsigned char*, std::size_t*, const unsigned char*, std::size_t);

// `on_fail` makes the error of a failed run; by default it is OpenSSL's own reason.
errors::Result<std::string> Apply(EVP_PKEY_CTX* ctx, PkeyCipher cipher, std::string_view input, std::string_view what,
                                  errors::Error (*on_fail)(std::string_view) = OpenSslError) {
  const auto* in = reinterpret_cast<const unsigned char*>(input.data());
  std::size_t out_len = 0;
  if (cipher(ctx, nullptr, &out_len, in, input.size()) != 1) return errors::Fail(on_fail(what));
  std::string out(out_len, '\0');
  if (cipher(ctx, reinterpret_cast<unsigned char*>(out.data()), &out_len, in, input.size()) != 1) {
    return errors::Fail(on_fail(what));
  }
  out.resize(out_len);
  return out;
}

// OpenSSL names a different reason depending on whether the ciphertext is above the modulus or
// below it with bad padding; which one a foreign ciphertext hits is chance. One cause for both
// keeps the message stable, and telling padding faults apart is what OAEP oracles feed on.
errors::Error UndecryptableError(std::string_view what) {
  ClearOpenSslErrors();
  return errors::Error(fmt::format("{}: {}", what, kUndecryptable));
}

}  // namespace

std::size_t OaepSha512MaxPlaintext(const PublicKey& key) {
  std::size_t n = ModulusBytes(key.native());
  return n > 2 * kSha512Size + 2 ? n - 2 * kSha512Size - 2 : 0;
}

errors::Result<std::string> OaepSha512Encrypt(const PublicKey& key, std::string_view plaintext) {
  if (key.empty()) return errors::Fail("RSA-OAEP encrypt: empty key");
  std::size_t limit = OaepSha512MaxPlaintext(key);
  if (plaintext.size() > limit) {
    return errors::Fail(
        fmt::format("RSA-OAEP encrypt: message of {} bytes is longer than the {} bytes a {}-bit key can carry",
                    plaintext.size(), limit, key.Bits()));
  }
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, const_cast<EVP_PKEY*>(key.native()), nullptr));
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 || !SetOaepSha512(ctx.get())) {
    return errors::Fail(OpenSslError("RSA-OAEP encrypt"));
  }
  return Apply(ctx.get(), EVP_PKEY_encrypt, plaintext, "RSA-OAEP encrypt");
}

errors::Result<std::string> OaepSha512Decrypt(const PrivateKey& key, std::string_view ciphertext) {
  if (key.empty()) return errors::Fail("RSA-OAEP decrypt: empty key");
  std::size_t modulus = ModulusBytes(key.native());
  // OpenSSL would quietly left-pad a short input, so the length is checked here.
  if (ciphertext.size() != modulus) {
    return errors::Fail(fmt::format("RSA-OAEP decrypt: ciphertext is {} bytes, want {}", ciphertext.size(), modulus));
  }
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.native(), nullptr));
  if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 || !SetOaepSha512(ctx.get())) {
    return errors::Fail(OpenSslError("RSA-OAEP decrypt"));
  }
  return Apply(ctx.get(), EVP_PKEY_decrypt, ciphertext, "RSA-OAEP decrypt", UndecryptableError);
}

}  // namespace orx::crypto
