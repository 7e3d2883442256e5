// Base64, PEM blocks and the public keys read from them.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/crypto/base64.h"
#include "platform/crypto/pem.h"
#include "platform/crypto/public_key_pem.h"
#include "platform/crypto/rsa_key.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orx;
  std::string_view input(reinterpret_cast<const char*>(data), size);

  // Strict Base64 gives every text one meaning, so decoding and encoding are inverse both ways.
  if (auto bytes = crypto::Base64Decode(input); bytes && crypto::Base64Encode(*bytes) != input) std::abort();
  auto back = crypto::Base64Decode(crypto::Base64Encode(input));
  if (!back || *back != input) std::abort();

  if (auto block = crypto::PemDecode(input)) {
    auto again = crypto::PemDecode(crypto::PemEncode(block->label, block->der));
    if (!again || again->label != block->label || again->der != block->der) std::abort();
  }
  if (auto key = crypto::ParsePublicKeyPem(input)) {
    auto pem = crypto::EncodePublicKeyPem(key->key);
    if (pem) {
      auto again = crypto::ParsePublicKeyPem(*pem);
      if (!again || again->bits != key->bits) std::abort();
    }
  }
  (void)crypto::PublicKeyFromPkcs1Der(input);
  (void)crypto::PublicKeyFromSpkiDer(input);
  return 0;
}
