// PEM text (RFC 7468): a labelled block of Base64 between a begin and an end line.
#pragma once

#include <string>
#include <string_view>

#include "platform/errors/error.h"

namespace orx::crypto {

struct PemBlock {
  std::string label;  // "PUBLIC KEY"
  std::string der;    // the decoded body
};

// "-----BEGIN LABEL-----", the Base64 body in lines of 64 characters, "-----END LABEL-----",
// each line ending with a line feed.
std::string PemEncode(std::string_view label, std::string_view der);

// Exactly one block, with nothing but white space around it. Lines may end with CR LF; body
// lines of any length are accepted, but headers (encrypted legacy keys) are not, and the
// joined body must be strict Base64.
errors::Result<PemBlock> PemDecode(std::string_view text);

}  // namespace orx::crypto
