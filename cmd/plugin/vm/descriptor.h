// The vm plugin's descriptor.
#pragma once

#include "runtime/plugin/descriptor.h"

namespace orx::vm {

// Made on first use, with the version and commit id of this build; lives for the process.
plugin::PluginDescriptor& descriptor();

}  // namespace orx::vm
