// The JSON form of the client configuration: the YAML keys, members in schema order, empty
// members left out except the auth `type`, bytes in Base64 and times in RFC 3339 UTC.
#pragma once

#include <nlohmann/json.hpp>

#include "runtime/config/types/client_config.h"

namespace orx::config::types {

nlohmann::ordered_json ToJson(const ClientConfig& config);
nlohmann::ordered_json ToJson(const Context& context);

}  // namespace orx::config::types
