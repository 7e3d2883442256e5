// Checks and defaults of a plugin descriptor.
#pragma once

#include <string_view>

#include "platform/errors/error.h"
#include "runtime/plugin/descriptor.h"

namespace orx::plugin {

// "v" MAJOR[.MINOR[.PATCH[-PRERELEASE][+BUILD]]], numbers without leading zeros.
bool IsSemanticVersion(std::string_view version);

// One error listing every fault, in a fixed order and joined with "; ".
errors::Status ValidatePlugin(const PluginDescriptor& descriptor);

// Gives a descriptor without post-install hook one that does nothing.
void ApplyDefaultConfig(PluginDescriptor& descriptor);

}  // namespace orx::plugin
