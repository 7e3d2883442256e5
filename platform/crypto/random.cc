/*
 * Draws bytes from OpenSSL's generator and maps them to characters of an alphabet, dropping the
 * bytes that would favour some characters.
 */
#include "platform/crypto/random.h"

#include <openssl/rand.h>

#include <climits>

#include "platform/crypto/openssl_error.h"

namespace orx::crypto {

errors::Result<std::string> RandomBytes(std::size_t count) {
  std::string out(count, '\0');
  if (count > static_cast<std::size_t>(INT_MAX)) return errors::Fail("random bytes: count too large");
  if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
    return errors::Fail(OpenSslError("random bytes"));
  }
  return out;
}

errors::Result<std::string> RandomString(std::size_t length, std::string_view alphabet) {
  if (alphabet.empty() || alphabet.size() > 256)
    return errors::Fail("random string: alphabet must hold 1 to 256 characters");
  // Rejection sampling keeps every character equally likely.
  const unsigned limit = 256 - 256 % static_cast<unsigned>(alphabet.size());
  std::string out;
  out.reserve(length);
  while (out.size() < length) {
    // The 8 spare bytes make up for some dropped ones; the outer loop draws again if they run out.
    auto bytes = RandomBytes(length - out.size() + 8);
    if (!bytes) return errors::Fail(bytes.error());
    for (unsigned char b : *bytes) {
      // With 27 characters `limit` is 256 - 13 = 243; bytes 243 to 255, if kept, would favour the
      // first 13 characters.
      if (b >= limit) continue;
      out += alphabet[b % alphabet.size()];
      if (out.size() == length) break;
    }
  }
  return out;
}

}  // namespace orx::crypto
