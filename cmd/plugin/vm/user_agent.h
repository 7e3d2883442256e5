// The User-Agent header of the plugin's requests to the cluster.
#pragma once

#include <string>

namespace orx::vm {

// "vm/v8.0.3 (linux/amd64)": the plugin, its version and the platform it was built for.
std::string UserAgent();

}  // namespace orx::vm
