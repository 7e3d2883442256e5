// The vm plugin's descriptor.
#pragma once

#include "runtime/plugin/descriptor.h"

namespace orx::vm {

// The descriptor, with the version and commit id of this build. The entry owns it for the whole
// process; info and generate-docs change its command map in place.
plugin::PluginDescriptor NewDescriptor();

}  // namespace orx::vm
