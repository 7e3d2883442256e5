// A plugin of the host tool: its descriptor turned into a root command that carries the
// built-in commands, the persistent --verbose flag and the runtime's help rendering.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cli/command.h"
#include "platform/errors/error.h"
#include "runtime/plugin/descriptor.h"

namespace orx::plugin {

// Storage of the persistent --verbose flag.
extern std::int32_t Loglevel;

// Copied from a parent command to every descendant that does not set its own.
inline constexpr const char* kTargetAnnotation = "target";

struct Plugin {
  cli::CommandPtr Cmd;

  // Adds the commands as children of the root, in the order given.
  void AddCommands(const std::vector<cli::CommandPtr>& commands);
  // Runs the command tree on the process's arguments (without the program name). A result that
  // could not be written to standard output ends the process with status 1 and the reason.
  errors::Status Execute(const cli::Args& args);
};

// Keeps a reference to the descriptor: it must outlive the plugin. Fails with
// "invalid PluginDescriptor specified: ..." when the descriptor does not validate.
errors::Result<Plugin> NewPlugin(PluginDescriptor& descriptor);

cli::CommandPtr newRootCmd(PluginDescriptor& descriptor);
// The words under which the host tool shows the whole plugin.
std::string getPluginInvokedAs(const PluginDescriptor& descriptor);
void propagateTargetAnnotation(cli::Command& command);

// The command that lists the root's persistent flags when they are listed apart.
inline constexpr const char* kGlobalOptionsCommand = "options";
// Help in kubectl's shape: the root's persistent flags (those of every command) are listed by an
// "options" command alone, and every other page ends with a line that points to it.
void ListGlobalOptionsApart(Plugin& plugin);

}  // namespace orx::plugin
