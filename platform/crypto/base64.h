// Base64 with the standard alphabet and "=" padding (RFC 4648, section 4).
#pragma once

#include <string>
#include <string_view>

#include "platform/errors/error.h"

namespace orx::crypto {

// Padded, no line breaks.
std::string Base64Encode(std::string_view bytes);

// Strict: the length must be a multiple of four, only the 64 alphabet characters may appear
// (no blanks or line breaks), "=" only as one or two final padding characters, and the unused
// bits before the padding must be zero, so every text has exactly one meaning. The result holds
// raw bytes.
errors::Result<std::string> Base64Decode(std::string_view text);

}  // namespace orx::crypto
