// The run of web-console: the connection, the machine check and the two roads.
#pragma once

#include <string>
#include <vector>

#include "cmd/plugin/vm/cluster_connection.h"
#include "cmd/plugin/vm/run_context.h"
#include "platform/cli/command.h"
#include "platform/crypto/background_rsa_key.h"
#include "platform/errors/error.h"

namespace orx::vm {

// Connects to the cluster, then runs the flow with `args`, the positional arguments.
errors::Status RunWebConsole(const RunContext& ctx, const cli::Args& args);

// `cluster` is the connection setupKubeConfig made. `key` is the run's key pair in the making:
// taken for the console request, stopped on the portal road.
errors::Status execVMSubcommands(const RunContext& ctx, const ClusterConnection& cluster,
                                 const std::vector<std::string>& args, crypto::BackgroundRsaKey& key);
errors::Status execWebConsole(const RunContext& ctx, const ClusterConnection& cluster,
                              const std::vector<std::string>& args, crypto::BackgroundRsaKey& key);
// Reads the machine and refuses one that is powered off.
errors::Status checkVM(const RunContext& ctx, const ClusterConnection& cluster, const std::string& name);
// Asks one text question on the process's streams; the answer comes back trimmed.
errors::Result<std::string> promptField(const boundary::Process& process, const std::string& message,
                                        const std::string& def);

}  // namespace orx::vm
