// The client configuration document read into a ClientConfig by its schema: unknown keys are
// ignored, a repeated key or a value of the wrong kind fails with the position and key path.
#pragma once

#include "platform/errors/error.h"
#include "platform/yaml/node.h"
#include "platform/yaml/parse.h"
#include "runtime/config/types/client_config.h"

namespace orx::config {

// A missing root reads as an empty configuration.
errors::Result<types::ClientConfig> DecodeClientConfig(const yaml::Document& document);

}  // namespace orx::config
