/*
 * Makes a fresh CA key with a self-signed certificate, then a second key whose certificate that CA
 * signs, and returns the server pair together with the CA certificate as PEM. The CA has to come
 * first, because the server certificate takes its issuer name and authority key identifier from
 * it. The CA key is a local of MakeTlsIdentity and no part of the result, so callers cannot issue
 * further certificates with it.
 */
#include "tools/devcluster/tls_identity.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "platform/crypto/openssl_error.h"

namespace orx::devcluster {
namespace {

// 2,592,000 seconds, counted from the moment of creation; the L suffix keeps the product in the
// long that X509_gmtime_adj takes.
constexpr long kValiditySeconds = 30L * 24 * 3600;

struct NameFree {
  void operator()(X509_NAME* n) const { X509_NAME_free(n); }
};
struct BnFree {
  void operator()(BIGNUM* b) const { BN_free(b); }
};

errors::Result<crypto::PrivateKey> NewEcKey() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (key == nullptr) return errors::Fail(crypto::OpenSslError("generate certificate key"));
  return crypto::PrivateKey(key);
}

// Parses `value` in OpenSSL's configuration syntax. X509_add_ext stores a copy, so the extension
// is freed here whether or not adding it worked.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Key identifiers such as "hash" and "keyid:always" are worked out from the subject and issuer
  // certificates named here.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) return false;
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// A certificate for `subject_key`, issued by `issuer` (itself when null) and signed with
// `signing_key`; `extensions` are (nid, value) pairs.
errors::Result<X509Ptr> MakeCert(const char* common_name, EVP_PKEY* subject_key, X509* issuer, EVP_PKEY* signing_key,
                                 std::initializer_list<std::pair<int, const char*>> extensions) {
  X509Ptr cert(X509_new());
  std::unique_ptr<X509_NAME, NameFree> name(X509_NAME_new());
  std::unique_ptr<BIGNUM, BnFree> serial(BN_new());
  // The chain stops at the first failing call, and the smart pointers release whatever was made. A
  // serial of at most 127 bits fits 16 bytes with the sign bit clear. The start lies an hour back,
  // so clients with a slow clock still accept the certificate.
  if (!cert || !name || !serial || X509_set_version(cert.get(), X509_VERSION_3) != 1 ||
      BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
      BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) == nullptr ||
      X509_NAME_add_entry_by_txt(name.get(), "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("devcluster"),
                                 -1, -1, 0) != 1 ||
      X509_NAME_add_entry_by_txt(name.get(), "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name),
                                 -1, -1, 0) != 1 ||
      X509_set_subject_name(cert.get(), name.get()) != 1 ||
      X509_set_issuer_name(cert.get(), issuer != nullptr ? X509_get_subject_name(issuer) : name.get()) != 1 ||
      X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) == nullptr ||
      X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValiditySeconds) == nullptr ||
      X509_set_pubkey(cert.get(), subject_key) != 1) {
    return errors::Fail(crypto::OpenSslError("make certificate"));
  }
  // Has to follow X509_set_pubkey, since the "hash" key identifier is a digest of the public key.
  for (const auto& [nid, value] : extensions) {
    if (!AddExtension(cert.get(), issuer != nullptr ? issuer : cert.get(), nid, value)) {
      return errors::Fail(crypto::OpenSslError("make certificate extension"));
    }
  }
  // Comes last because the signature covers every field and extension set above. X509_sign returns
  // the signature's length, so success is any positive number and not just 1.
  if (X509_sign(cert.get(), signing_key, EVP_sha256()) <= 0)
    return errors::Fail(crypto::OpenSslError("sign certificate"));
  return cert;
}

}  // namespace

void X509Free::operator()(X509* x) const { X509_free(x); }

errors::Result<TlsIdentity> MakeTlsIdentity() {
  auto ca_key = NewEcKey();
  if (!ca_key) return errors::Fail(ca_key.error());
  // With pathlen:0 this CA may sign end certificates but no further CA below it.
  auto ca = MakeCert("devcluster CA", ca_key->native(), nullptr, ca_key->native(),
                     {{NID_basic_constraints, "critical,CA:TRUE,pathlen:0"},
                      {NID_key_usage, "critical,keyCertSign,cRLSign"},
                      {NID_subject_key_identifier, "hash"}});
  if (!ca) return errors::Fail(ca.error());

  auto server_key = NewEcKey();
  if (!server_key) return errors::Fail(server_key.error());
  // "keyid:always" fails unless the issuer has a subject key identifier, so the CA's own "hash"
  // extension must stay. Clients match the address they dialled against the alternative names,
  // which is why both loopback addresses are listed beside localhost.
  auto server = MakeCert("127.0.0.1", server_key->native(), ca->get(), ca_key->native(),
                         {{NID_basic_constraints, "critical,CA:FALSE"},
                          {NID_key_usage, "critical,digitalSignature"},
                          {NID_ext_key_usage, "serverAuth"},
                          {NID_subject_key_identifier, "hash"},
                          {NID_authority_key_identifier, "keyid:always"},
                          {NID_subject_alt_name, "IP:127.0.0.1,IP:::1,DNS:localhost"}});
  if (!server) return errors::Fail(server.error());

  BIO* bio = BIO_new(BIO_s_mem());
  if (bio == nullptr || PEM_write_bio_X509(bio, ca->get()) != 1) {
    // BIO_free accepts null, so one branch serves both the failed allocation and the failed write.
    BIO_free(bio);
    return errors::Fail(crypto::OpenSslError("encode CA certificate"));
  }
  char* data = nullptr;
  // `data` points into the BIO's own buffer, so the text is copied into a string before the BIO is
  // freed.
  long len = BIO_get_mem_data(bio, &data);
  std::string ca_pem(data, static_cast<std::size_t>(len));
  BIO_free(bio);
  return TlsIdentity{std::move(*server), std::move(*server_key), std::move(ca_pem)};
}

}  // namespace orx::devcluster
