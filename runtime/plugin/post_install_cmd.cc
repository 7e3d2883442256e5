#include "runtime/plugin/builtin_commands.h"

namespace orx::plugin {

cli::CommandPtr newPostInstallCmd(PluginDescriptor* descriptor) {
  auto cmd = cli::Command::New("post-install");
  cmd->short_help = "Run post install configuration for a plugin";
  cmd->long_help = cmd->short_help;
  cmd->hidden = true;
  cmd->silence_usage = true;
  cmd->run = [descriptor](cli::Command&, const cli::Args&) -> errors::Status {
    // The hook is read when the command runs, so a hook set after NewPlugin counts; a plugin
    // that cleared it has nothing to run.
    if (!descriptor->PostInstallHook) return {};
    return descriptor->PostInstallHook();
  };
  return cmd;
}

}  // namespace orx::plugin
