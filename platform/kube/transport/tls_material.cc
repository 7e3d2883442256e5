/*
 * Checks PEM text by parsing it with OpenSSL and reports the first problem as a message. Both
 * public checks wrap the text in a memory BIO and pull blocks from it with NextBlock until they
 * find what they need or reach the end. The OpenSSL error queue is shared by all calls on a
 * thread, so errors that are expected here are cleared rather than left for a later call to
 * report.
 */
#include "platform/kube/transport/tls_material.h"

#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/crypto/openssl_error.h"

namespace orx::kube::transport {

namespace {

// The free function is a template argument, so the deleter has no state and the pointers stay the
// size of a raw one.
template <class T, void (*F)(T*)>
struct Deleter {
  void operator()(T* p) const { F(p); }
};
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;

// The BIO reads the caller's bytes in place, without a copy, so `data` must outlive it.
Bio MemoryBio(std::string_view data) { return Bio(BIO_new_mem_buf(data.data(), static_cast<int>(data.size()))); }

// Peeks rather than pops, so that a real parse error is still queued when NextBlock builds its
// message from it.
bool NoMorePEM() {
  unsigned long code = ERR_peek_last_error();
  return ERR_GET_LIB(code) == ERR_LIB_PEM && ERR_GET_REASON(code) == PEM_R_NO_START_LINE;
}

// A PEM block read with its label; nullopt at the end of the input.
struct Block {
  std::string label;
  std::string header;
  std::string der;
};

// Three outcomes: an error for malformed input, an empty optional at the end, or a block. Callers
// must test the outer result before the inner optional.
errors::Result<std::optional<Block>> NextBlock(BIO* bio) {
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long len = 0;
  if (PEM_read_bio(bio, &name, &header, &data, &len) != 1) {
    if (NoMorePEM()) {
      crypto::ClearOpenSslErrors();
      return std::optional<Block>();
    }
    return errors::Fail(crypto::OpenSslError("malformed PEM data"));
  }
  Block block{name, header, std::string(reinterpret_cast<char*>(data), static_cast<std::size_t>(len))};
  // PEM_read_bio allocated these three buffers. The block holds copies by now, so they can be
  // released.
  OPENSSL_free(name);
  OPENSSL_free(header);
  OPENSSL_free(data);
  return std::optional<Block>(std::move(block));
}

// `index` counts from 1 and serves the message only. d2i_X509 moves the pointer it is given, hence
// the local `p`.
errors::Result<X509Ptr> ParseCertificate(const std::string& der, int index) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  if (!cert) return errors::Fail(crypto::OpenSslError(fmt::format("certificate {} does not parse", index)));
  return cert;
}

}  // namespace

errors::Status CheckCertificates(std::string_view pem) {
  Bio bio = MemoryBio(pem);
  int count = 0;
  for (;;) {
    auto block = NextBlock(bio.get());
    if (!block) return errors::Fail(block.error());
    if (!*block) break;
    // Other blocks, such as a key in the same bundle, are passed over and not counted.
    if ((*block)->label != "CERTIFICATE") continue;
    ++count;
    if (auto cert = ParseCertificate((*block)->der, count); !cert) return errors::Fail(cert.error());
  }
  if (count == 0) return errors::Fail("no PEM certificate found");
  return {};
}

errors::Status CheckKeyPair(std::string_view cert_pem, std::string_view key_pem) {
  Bio cert_bio = MemoryBio(cert_pem);
  X509Ptr cert;
  for (;;) {
    auto block = NextBlock(cert_bio.get());
    if (!block) return errors::Fail(errors::Wrap("client certificate", block.error()));
    if (!*block) return errors::Fail("client certificate: no PEM certificate found");
    if ((*block)->label != "CERTIFICATE") continue;
    auto parsed = ParseCertificate((*block)->der, 1);
    if (!parsed) return errors::Fail(errors::Wrap("client certificate", parsed.error()));
    // The first certificate is the one the key must match; any chain after it is not looked at
    // here.
    cert = std::move(*parsed);
    break;
  }
  // The key text is read twice. This pass looks at labels alone, to give a clear message for a
  // missing or encrypted key; it uses up its BIO, so the parse below needs a fresh one.
  Bio key_scan = MemoryBio(key_pem);
  for (;;) {
    auto block = NextBlock(key_scan.get());
    if (!block) return errors::Fail(errors::Wrap("client key", block.error()));
    if (!*block) return errors::Fail("client key: no PEM private key found");
    const auto& b = **block;
    // PKCS#8 marks encryption in the label, the older key formats in a header line inside the
    // block.
    if (b.label == "ENCRYPTED PRIVATE KEY" || b.header.find("ENCRYPTED") != std::string::npos) {
      return errors::Fail("client key: encrypted private keys are not supported");
    }
    // A substring match, so "RSA PRIVATE KEY" and "EC PRIVATE KEY" count too, while "EC
    // PARAMETERS" is skipped.
    if (b.label.find("PRIVATE KEY") != std::string::npos) break;
  }
  Bio key_bio = MemoryBio(key_pem);
  // The callback refuses any passphrase request, so nothing ever prompts on the terminal.
  KeyPtr key(PEM_read_bio_PrivateKey(
      key_bio.get(), nullptr, [](char*, int, int, void*) { return -1; }, nullptr));
  if (!key) return errors::Fail(crypto::OpenSslError("client key does not parse"));
  if (X509_check_private_key(cert.get(), key.get()) != 1) {
    crypto::ClearOpenSslErrors();
    return errors::Fail("the client certificate and key do not belong together");
  }
  return {};
}

}  // namespace orx::kube::transport
