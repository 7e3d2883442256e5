/*
 * Pops queue entries until the code read is 0, appending each one's reason and any attached text
 * to the caller's context, or discards them all unread.
 */
#include "platform/crypto/openssl_error.h"

#include <openssl/err.h>

#include <string>

namespace orx::crypto {

errors::Error OpenSslError(std::string_view context) {
  std::string message(context);
  bool first = true;
  const char* data = nullptr;
  int flags = 0;
  while (unsigned long code = ERR_get_error_all(nullptr, nullptr, nullptr, &data, &flags)) {
    const char* reason = ERR_reason_error_string(code);
    // The reason is null when OpenSSL knows no string for the code, so its number is printed.
    std::string text = reason != nullptr ? reason : "error code " + std::to_string(ERR_GET_REASON(code));
    if ((flags & ERR_TXT_STRING) != 0 && data != nullptr && *data != '\0') {
      text += " (";
      text += data;
      text += ")";
    }
    message += first ? ": " : "; ";
    message += text;
    first = false;
  }
  return errors::Error(std::move(message));
}

void ClearOpenSslErrors() { ERR_clear_error(); }

}  // namespace orx::crypto
