/*
 * Adds a command to the plugin's root that prints the flags all commands inherit, and accepts no
 * arguments itself.
 */
#include <ostream>

#include "runtime/plugin/plugin.h"

namespace orx::plugin {

void ListGlobalOptionsApart(Plugin& plugin) {
  auto cmd = cli::Command::New(kGlobalOptionsCommand);
  cmd->short_help = "Print the list of flags inherited by all commands";
  cmd->long_help = "Print the list of flags inherited by all commands.";
  cmd->args = cli::NoArgs;
  cmd->run = [](cli::Command& c, const cli::Args&) -> errors::Status {
    c.OutOrStdout() << "The following options can be passed to any command:\n\n" << c.GlobalFlags().FlagUsages();
    return {};
  };
  // Records the command's name on the root, where code holding only the tree can look it up.
  plugin.Cmd->annotations[cli::kGlobalOptionsCommandAnnotation] = kGlobalOptionsCommand;
  plugin.Cmd->AddCommand(std::move(cmd));
}

}  // namespace orx::plugin
