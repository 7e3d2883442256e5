// The web-console command: its help texts, arguments and flags.
#pragma once

#include "platform/cli/command.h"

namespace orx::vm {

// Set by --short: shortens the messages of the web-console flow.
extern bool shortOutput;

cli::CommandPtr newWebConsoleCmd();

}  // namespace orx::vm
