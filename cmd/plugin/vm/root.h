// The vm plugin's command tree.
#pragma once

#include "cmd/plugin/vm/run_context.h"
#include "platform/cli/command.h"
#include "platform/errors/error.h"
#include "runtime/plugin/plugin.h"

namespace orx::vm {

// The root's persistent pre-run hook: a --verbose above 0 replaces the log threshold.
errors::Status applyVerbosity(cli::Command& cmd, const cli::Args& args);

// The plugin for the descriptor, with web-console added (working on `ctx`, which must outlive
// the plugin) and the verbosity hook installed. Fails only when the descriptor does not validate.
errors::Result<plugin::Plugin> newVmPlugin(plugin::PluginDescriptor& descriptor, RunContext& ctx);

// The arguments to run for a program started as `argv0`. As kubectl's plugin (kubectl-vm) or
// its completion helper (kubectl_complete-vm), `ctx` is put in kubectl mode: help and hints name
// `kubectl vm`, kubectl's connection flags are accepted, and completion scripts are for the
// name the program runs as. For the completion helper the words are a completion request.
cli::Args adoptProgramName(const std::string& argv0, cli::Args args, RunContext& ctx);

// The entry: builds the plugin (a descriptor that does not validate ends the process with
// status 1), runs the command line with a run context made from the process environment, and
// returns the exit status.
int runVm(plugin::PluginDescriptor& descriptor, const cli::Args& args);
// The same with a run context made by the caller.
int runVm(plugin::PluginDescriptor& descriptor, const cli::Args& args, RunContext& ctx);

}  // namespace orx::vm
