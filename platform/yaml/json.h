// A document tree as a JSON value, its scalars typed by the core schema.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/errors/error.h"
#include "platform/yaml/node.h"

namespace orx::yaml {

// Mapping keys must be scalars and become their text; a key that appears twice keeps its first
// value. The tree's bounds (see Parse) bound the work.
errors::Result<nlohmann::json> ToJson(const Node& node);

}  // namespace orx::yaml
