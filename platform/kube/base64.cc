/*
 * Converts Base64 both ways through OpenSSL's block functions, after checking the text itself so
 * that padding is exact and an error can name the position.
 */
#include "platform/kube/base64.h"

#include <openssl/evp.h>

#include <memory>

namespace orx::kube {

errors::Result<std::string> DecodeBase64(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  for (char c : text) {
    if (c != '\n' && c != '\r') compact += c;
  }
  if (compact.size() % 4 != 0) return errors::Fail("illegal base64 data: length is not a multiple of 4");
  for (std::size_t i = 0; i < compact.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(compact[i]);
    bool alphabet = std::isalnum(c) || c == '+' || c == '/';
    // Padding may stand only in the last two places, and in the first of them only before another
    // "=": "ab=c" fails at byte 2.
    bool padding = c == '=' && i + 2 >= compact.size() && (i + 1 == compact.size() || compact[i + 1] == '=');
    if (!alphabet && !padding) return errors::Fail("illegal base64 data at input byte " + std::to_string(i));
  }
  std::string out(compact.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(compact.data()), static_cast<int>(compact.size()));
  if (n < 0) return errors::Fail("illegal base64 data");
  // EVP_DecodeBlock counts padding as zero bytes; drop them.
  std::size_t pad = 0;
  // Non-empty text has at least four characters here: "TQ==" decodes to three bytes, minus two,
  // leaving one.
  if (!compact.empty() && compact.back() == '=') pad = compact[compact.size() - 2] == '=' ? 2 : 1;
  out.resize(static_cast<std::size_t>(n) - pad);
  return out;
}

std::string EncodeBase64(std::string_view bytes) {
  // One byte more for the NUL that EVP_EncodeBlock writes; the resize cuts it off: 4 bytes reserve
  // 9 and keep 8.
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace orx::kube
