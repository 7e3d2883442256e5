/*
 * Makes key pairs and certificates with OpenSSL in memory and hands them out as PEM text. The
 * first Get runs Generate, which calls Make for the two CAs before the certificates they sign,
 * since Make needs the issuer's subject name and key. Export then copies each pair into strings,
 * and Generate frees the OpenSSL objects, so callers own no handles. A failure to make a key, an
 * extension or a signature aborts the test program.
 */
#include "tests/support/kube/test_pki.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace orx::kubetest {

namespace {

struct Made {
  X509* cert;
  EVP_PKEY* key;
};

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "test PKI: cannot make the %s\n", what);
  std::abort();
}

std::string Pem(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  // data points into memory the BIO owns, so the text is copied before BIO_free.
  long n = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<std::size_t>(n));
  BIO_free(bio);
  return out;
}

std::string Pem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  std::string out(data, static_cast<std::size_t>(n));
  BIO_free(bio);
  return out;
}

// With a null issuer the certificate is self-signed: its own name and key stand in for the
// issuer's.
Made Make(const char* cn, const Made* issuer, const std::vector<std::pair<int, const char*>>& extensions) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  Check(key != nullptr, "key");
  X509* cert = X509_new();
  // Versions count from zero: 2 is X.509 v3, the first that allows extensions.
  X509_set_version(cert, 2);
  // Counts across calls, so certificates of one issuer differ in serial number: the server gets 3
  // and the client 4.
  static long serial = 1;
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer->cert) : name);
  X509_set_pubkey(cert, key);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The subject key identifier "hash" is computed from the key in cert, so the public key must be
  // set by now.
  X509V3_set_ctx(&ctx, issuer ? issuer->cert : cert, cert, nullptr, nullptr, 0);
  for (const auto& [nid, value] : extensions) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    Check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Signing covers everything set above, so it comes last.
  Check(X509_sign(cert, issuer ? issuer->key : key, EVP_sha256()) > 0, "sign");
  return {cert, key};
}

TestCert Export(const Made& m) { return {Pem(m.cert), Pem(m.key)}; }

TestPki Generate() {
  std::vector<std::pair<int, const char*>> ca_ext = {{NID_basic_constraints, "critical,CA:TRUE"},
                                                     {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                                     {NID_subject_key_identifier, "hash"}};
  Made ca = Make("kube test CA", nullptr, ca_ext);
  Made other_ca = Make("other test CA", nullptr, ca_ext);
  Made server = Make("kube test server", &ca,
                     {{NID_basic_constraints, "CA:FALSE"},
                      {NID_ext_key_usage, "serverAuth"},
                      {NID_subject_alt_name, "IP:127.0.0.1,IP:::1,DNS:localhost,DNS:kube.test"}});
  Made client = Make("test-user", &ca, {{NID_basic_constraints, "CA:FALSE"}, {NID_ext_key_usage, "clientAuth"}});
  Made other_client =
      Make("stranger", &other_ca, {{NID_basic_constraints, "CA:FALSE"}, {NID_ext_key_usage, "clientAuth"}});
  TestPki pki{Export(ca), Export(server), Export(client), Export(other_ca), Export(other_client)};
  for (auto* m : {&ca, &other_ca, &server, &client, &other_client}) {
    X509_free(m->cert);
    EVP_PKEY_free(m->key);
  }
  return pki;
}

}  // namespace

const TestPki& TestPki::Get() {
  static const TestPki pki = Generate();
  return pki;
}

}  // namespace orx::kubetest
