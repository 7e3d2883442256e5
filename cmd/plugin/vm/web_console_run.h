// The run operation of web-console.
#pragma once

#include "platform/cli/command.h"
#include "platform/errors/error.h"

namespace orx::vm {

errors::Status runWebConsole(cli::Command& cmd, const cli::Args& args);

}  // namespace orx::vm
