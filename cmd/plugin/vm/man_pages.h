// The vm manual pages: the command tree's pages with what help cannot say (environment, files,
// exit status, the kubectl plugin names). As kubectl's plugin, the pages are made from the tree
// kubectl runs, and speak of kubectl vm alone.
#pragma once

#include <string>

#include "platform/cli/man.h"

namespace orx::vm {

// The options for the pages of a build from `date` (YYYY-MM-DD).
cli::ManOptions ManOptions(const std::string& date);
// The same for the pages of the plugin as kubectl's, kubectl-vm(1) and those below it.
cli::ManOptions KubectlManOptions(const std::string& date);

}  // namespace orx::vm
