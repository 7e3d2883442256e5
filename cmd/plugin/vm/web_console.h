// The body of web-console: the machine check and the two roads.
#pragma once

#include <string>
#include <vector>

#include "cmd/plugin/vm/run_context.h"
#include "platform/crypto/background_rsa_key.h"
#include "platform/errors/error.h"

namespace orx::vm {

// `ctx` holds the connection that setupKubeConfig made. `key` is the run's key pair in the
// making: taken for the console request, stopped on the portal road.
errors::Status execVMSubcommands(RunContext& ctx, const std::vector<std::string>& args, crypto::BackgroundRsaKey& key);
errors::Status execWebConsole(RunContext& ctx, const std::vector<std::string>& args, crypto::BackgroundRsaKey& key);
// Reads the machine and refuses one that is powered off.
errors::Status checkVM(RunContext& ctx, const std::string& name);
// Asks one text question; the answer comes back trimmed.
errors::Result<std::string> promptField(const std::string& message, const std::string& def);

}  // namespace orx::vm
