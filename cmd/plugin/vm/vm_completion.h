// Shell completion of virtual machine names for web-console.
#pragma once

#include <string>
#include <vector>

#include "platform/cli/command.h"

namespace orx::vm {

// The names of the machines in the current context's namespace that start with `to_complete`.
// Any failure (no kubeconfig, no cluster, no rights) offers nothing, and nothing is printed: the
// shell is asking, not the user.
std::vector<std::string> completeVMNames(cli::Command& cmd, const cli::Args& args, const std::string& to_complete);

}  // namespace orx::vm
