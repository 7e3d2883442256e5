// The one way text from outside (API bodies, watch lines, discovery answers and their cache
// files, credential plugin output) becomes a JSON tree. Nesting is bounded while the tree is
// built, so memory stays proportional to the input and every later walk of the tree (copies,
// encoding, logging) may recurse without exhausting the stack. Strings are valid UTF-8 in every
// tree this returns; malformed text is refused.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/errors/error.h"

namespace orx::text {

// Open arrays and objects at any one point; the outermost value counts as the first level.
inline constexpr std::size_t kMaxJsonDepth = 512;

// Exactly one JSON value, with nothing but blanks after it. Error messages give the line, the
// column and the reason, never the input itself, since it may hold credentials; callers say what
// the text was.
errors::Result<nlohmann::json> DecodeJson(std::string_view text);
// The same, keeping the members of objects in the order of the text.
errors::Result<nlohmann::ordered_json> DecodeOrderedJson(std::string_view text);

}  // namespace orx::text
