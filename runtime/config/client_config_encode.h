// The client configuration as YAML text: schema keys in schema order, empty members left out,
// and text quoted wherever it would otherwise read back as another type.
#pragma once

#include <string>

#include "platform/errors/error.h"
#include "runtime/config/types/client_config.h"

namespace orx::config {

errors::Result<std::string> ToYaml(const types::ClientConfig& config);
errors::Result<std::string> ToYaml(const types::Context& context);

}  // namespace orx::config
