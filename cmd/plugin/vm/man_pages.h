// The vm manual pages: the command tree's pages with what help cannot say (environment, files,
// exit status, the kubectl plugin names).
#pragma once

#include <string>

#include "platform/cli/man.h"

namespace orx::vm {

// The options for the pages of a build from `date` (YYYY-MM-DD).
cli::ManOptions ManOptions(const std::string& date);

}  // namespace orx::vm
