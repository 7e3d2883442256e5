// Shell completion of virtual machine names for web-console.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/cli/command.h"
#include "platform/kube/client/client_config.h"

namespace orx::vm {

// The names of the machines in the namespace of `loader`'s current context that start with
// `to_complete`, asked of the cluster for at most `limit`; names that are not object names are
// left out. Any failure (no kubeconfig, no cluster, no rights, too slow) offers nothing, and
// nothing is printed: the shell is asking, not the user.
std::vector<std::string> completeVMNames(kube::client::ClientConfigLoader& loader, std::chrono::milliseconds limit,
                                         const cli::Args& args, const std::string& to_complete);

}  // namespace orx::vm
