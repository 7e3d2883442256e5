#include "cmd/plugin/vm/root.h"

#include "cmd/plugin/vm/web_console_cmd.h"
#include "runtime/log/log.h"

namespace orx::vm {

errors::Status applyVerbosity(cli::Command& cmd, const cli::Args&) {
  auto level = cmd.Flags().GetInt32("verbose");
  if (!level) return std::unexpected(level.error());
  if (*level > 0) log::SetVerbosity(*level);
  return {};
}

errors::Result<plugin::Plugin> newVmPlugin(plugin::PluginDescriptor& descriptor) {
  auto p = plugin::NewPlugin(descriptor);
  if (!p) return p;
  p->AddCommands({newWebConsoleCmd()});
  p->Cmd->persistent_pre_run = applyVerbosity;
  return p;
}

int runVm(plugin::PluginDescriptor& descriptor, const cli::Args& args) {
  auto p = newVmPlugin(descriptor);
  if (!p) log::Fatal(p.error(), "Failed creating plugin descriptor");
  if (!p->Execute(args)) {
    log::Info("Run 'orx vm --help' for usage");
    return 1;
  }
  return 0;
}

}  // namespace orx::vm
