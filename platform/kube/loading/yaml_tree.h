// Reading kubeconfig YAML strictly: parse errors and repeated keys become error values, members
// are found by key, and values convert to JSON with the scalar types YAML gives them.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/errors/error.h"
#include "platform/yaml/node.h"

namespace orx::kube::loading::yaml {

using Node = orx::yaml::Node;

// The first document of the text, checked for repeated keys in every mapping. An empty text is
// a null node. Errors give a line, a column and the reason, never the text.
errors::Result<orx::yaml::NodePtr> Parse(std::string_view text);

// "line 3, column 5" (1-based) for error messages.
std::string Where(const Node& node);
// "a mapping", "a list", "a text", "null".
std::string KindName(const Node& node);

// The member of a mapping under `key` (ASCII letters matched without regard to case, as the
// standard client matches them), or nothing.
std::optional<orx::yaml::NodePtr> Find(const Node& map, std::string_view key);

// A plain scalar becomes null, a boolean, an integer or a float when it reads as one; a quoted
// scalar stays text.
errors::Result<nlohmann::json> ToJson(const Node& node);

}  // namespace orx::kube::loading::yaml
