// The web-console command: its help texts, arguments and flags.
#pragma once

#include "platform/cli/command.h"

namespace orx::vm {

// Set by --short: shortens the messages of the web-console flow.
extern bool shortOutput;
// Set by --open: the printed URL is also opened in the user's browser.
extern bool openURL;

cli::CommandPtr newWebConsoleCmd();

}  // namespace orx::vm
