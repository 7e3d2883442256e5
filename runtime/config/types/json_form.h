// The client configuration as a tree of ordered JSON values: the schema's keys in schema order,
// empty members left out. The JSON form is that tree as it stands; the YAML text form is
// written from a variant of it (see ToYamlTree).
#pragma once

#include <nlohmann/json.hpp>

#include "runtime/config/types/client_config.h"

namespace orx::config::types {

// The auth `type` is written even when empty; bytes are Base64 text; times RFC 3339 in UTC.
nlohmann::ordered_json ToJson(const ClientConfig& config);
nlohmann::ordered_json ToJson(const Context& context);

// As ToJson, except that an empty auth `type` is left out like any other member, and bytes are
// binary values for the YAML writer to render.
nlohmann::ordered_json ToYamlTree(const ClientConfig& config);
nlohmann::ordered_json ToYamlTree(const Context& context);

}  // namespace orx::config::types
