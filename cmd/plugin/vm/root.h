// The vm plugin: its descriptor and its command tree, as orx's plugin and as kubectl's, and the
// entry that runs a command line.
#pragma once

#include <string>

#include "cmd/plugin/vm/run_context.h"
#include "platform/cli/command.h"
#include "platform/errors/error.h"
#include "runtime/plugin/descriptor.h"
#include "runtime/plugin/plugin.h"

namespace orx::vm {

// The descriptor, with the version and commit id of this build. The entry owns it for the whole
// process; info and generate-docs change its command map in place.
plugin::PluginDescriptor NewDescriptor();

// The root's persistent pre-run hook: a --verbose above 0 replaces the log threshold.
errors::Status ApplyVerbosity(cli::Command& cmd, const cli::Args& args);

// The plugin for the descriptor, with web-console added (working on `ctx`, which must outlive
// the plugin) and the verbosity hook installed. In kubectl mode the tree is kubectl's plugin:
// kubectl's connection flags and -v/--v (stored in `ctx`), the connection flags listed on
// "kubectl vm options" alone, `version` listed and the root's --version, and the root's help
// worded for kubectl users. Fails only when the descriptor does not validate.
errors::Result<plugin::Plugin> NewVmPlugin(plugin::PluginDescriptor& descriptor, RunContext& ctx);

// The tool a program started as `argv0` runs under: kubectl for kubectl's plugin (kubectl-vm)
// and its completion helper (kubectl_complete-vm), else orx.
std::string HostToolOf(const std::string& argv0);

// The arguments to run for a program started as `argv0`. As kubectl's plugin or its completion
// helper, `ctx` is put in kubectl mode: kubectl's connection flags are accepted, and completion
// scripts are for the name the program runs as. For the completion helper the words are a
// completion request.
cli::Args AdoptProgramName(const std::string& argv0, cli::Args args, RunContext& ctx);

// The entry: builds the plugin (a descriptor that does not validate ends the process with
// status 1), runs the command line with a run context made from the running process, and
// returns the exit status.
int RunVm(plugin::PluginDescriptor& descriptor, const cli::Args& args);
// The same with a run context made by the caller: the run logs to its process's streams, and a
// failure's hint follows the framework's "Error:" line.
int RunVm(plugin::PluginDescriptor& descriptor, const cli::Args& args, RunContext& ctx);

}  // namespace orx::vm
