// Bytes and tokens from the system's cryptographic random source.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/errors/error.h"

namespace orx::crypto {

errors::Result<std::string> RandomBytes(std::size_t count);

// `length` characters drawn uniformly from `alphabet` (at most 256 distinct characters).
errors::Result<std::string> RandomString(std::size_t length, std::string_view alphabet);

}  // namespace orx::crypto
