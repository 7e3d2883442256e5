// Decoding one kubeconfig file (the "v1" Config form) from its YAML text.
#pragma once

#include <string>
#include <string_view>

#include "platform/errors/error.h"
#include "platform/kube/loading/kubeconfig.h"

namespace orx::kube::loading {

// Members of the wrong kind, repeated keys, repeated entry names, bad Base64 and text that is not
// YAML are errors that name the place, never the values (they may be secrets). An empty text is
// an empty Config. Unknown members are ignored. `origin` becomes each entry's location of origin.
errors::Result<Config> ParseKubeconfig(std::string_view text, const std::string& origin);

}  // namespace orx::kube::loading
