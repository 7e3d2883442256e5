// The run operation of web-console.
#pragma once

#include "cmd/plugin/vm/run_context.h"
#include "platform/cli/command.h"
#include "platform/errors/error.h"

namespace orx::vm {

// Connects to the cluster, then runs the flow with `args`, the positional arguments.
errors::Status RunWebConsole(const RunContext& ctx, const cli::Args& args);

}  // namespace orx::vm
