// The body of web-console: the machine check and the two roads.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/errors/error.h"

namespace orx::vm {

errors::Status execVMSubcommands(const std::vector<std::string>& args);
errors::Status execWebConsole(const std::vector<std::string>& args);
// Reads the machine and refuses one that is powered off.
errors::Status checkVM(const std::string& name);
// Asks one text question; the answer comes back trimmed on success, as typed on failure.
std::pair<std::string, errors::Status> promptField(const std::string& message, const std::string& def);

}  // namespace orx::vm
