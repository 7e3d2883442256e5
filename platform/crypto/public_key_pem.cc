/*
 * Joins the PEM reader to the RSA key readers: encoding wraps a key's PKCS #1 bytes in a block,
 * and parsing lets the block's label decide which DER readers may try the body. Errors from the
 * PEM layer are passed on.
 */
#include "platform/crypto/public_key_pem.h"

#include <fmt/format.h>

#include "platform/crypto/pem.h"
#include "platform/text/quote.h"

namespace orx::crypto {

errors::Result<std::string> EncodePublicKeyPem(const PublicKey& key) {
  auto der = key.Pkcs1Der();
  if (!der) return errors::Fail(der.error());
  return PemEncode(kPublicKeyPemLabel, *der);
}

errors::Result<ParsedPublicKey> ParsePublicKeyPem(std::string_view text) {
  auto block = PemDecode(text);
  if (!block) return errors::Fail(block.error());
  ParsedPublicKey parsed;
  parsed.label = block->label;
  if (block->label == "RSA PUBLIC KEY") {
    auto key = PublicKeyFromPkcs1Der(block->der);
    if (!key) return errors::Fail(key.error());
    parsed.key = std::move(*key);
  } else if (block->label == kPublicKeyPemLabel) {
    // Both layouts are one DER SEQUENCE, so try the one this system writes first.
    if (auto key = PublicKeyFromPkcs1Der(block->der)) {
      parsed.key = std::move(*key);
    } else if (auto info = PublicKeyFromSpkiDer(block->der)) {
      parsed.key = std::move(*info);
      parsed.form = PublicKeyForm::kSubjectPublicKeyInfo;
    } else {
      // Both readers have failed by now, so the message names both layouts instead of giving one
      // reader's reason.
      return errors::Fail("parse public key: the body is neither a PKCS #1 RSA public key nor an RSA public key info");
    }
  } else {
    return errors::Fail(fmt::format("parse public key: unexpected PEM label {}", text::Quote(block->label)));
  }
  parsed.bits = parsed.key.Bits();
  return parsed;
}

}  // namespace orx::crypto
