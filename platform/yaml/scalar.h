// The types YAML gives scalars (the core schema): null, booleans, integers, floats, and text.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/errors/error.h"
#include "platform/yaml/node.h"

namespace orx::yaml {

// A null or scalar node as a JSON value. Quoted scalars are text; a plain scalar takes the type
// its text reads as; the core tags (!!str, !!int, ...) force theirs, and other tags read as text.
// Infinities and NaN stay text, as JSON cannot hold them.
errors::Result<nlohmann::json> ResolveScalar(const Node& node);

// True when the text, written as a plain scalar, would read back as text.
bool PlainScalarIsText(std::string_view text);

}  // namespace orx::yaml
