// The body of web-console: the machine check and the two roads.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/crypto/background_rsa_key.h"
#include "platform/errors/error.h"

namespace orx::vm {

// `key` is the run's key pair in the making: taken for the console request, stopped on the
// portal road.
errors::Status execVMSubcommands(const std::vector<std::string>& args, crypto::BackgroundRsaKey& key);
errors::Status execWebConsole(const std::vector<std::string>& args, crypto::BackgroundRsaKey& key);
// Reads the machine and refuses one that is powered off.
errors::Status checkVM(const std::string& name);
// Asks one text question; the answer comes back trimmed on success, as typed on failure.
std::pair<std::string, errors::Status> promptField(const std::string& message, const std::string& def);

}  // namespace orx::vm
