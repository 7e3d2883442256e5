// The web-console command: its help texts, arguments and flags.
#pragma once

#include "cmd/plugin/vm/run_context.h"
#include "platform/cli/command.h"

namespace orx::vm {

// Its flags are stored in `ctx`, and its run and completion work on `ctx`, which must outlive
// the command.
cli::CommandPtr NewWebConsoleCmd(RunContext& ctx);

}  // namespace orx::vm
