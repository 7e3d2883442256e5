#include "cmd/plugin/vm/root.h"

#include "cmd/plugin/vm/connection_flags.h"
#include "cmd/plugin/vm/web_console_cmd.h"
#include "platform/cli/completion.h"
#include "runtime/log/log.h"
#include "runtime/plugin/invocation_context.h"

namespace orx::vm {

errors::Status applyVerbosity(cli::Command& cmd, const cli::Args&) {
  auto level = cmd.Flags().GetInt32("verbose");
  if (!level) return errors::Fail(level.error());
  if (*level > 0) log::SetVerbosity(*level);
  return {};
}

errors::Result<plugin::Plugin> newVmPlugin(plugin::PluginDescriptor& descriptor, RunContext& ctx) {
  auto p = plugin::NewPlugin(descriptor);
  if (!p) return p;
  p->AddCommands({newWebConsoleCmd(ctx)});
  p->Cmd->persistent_pre_run = applyVerbosity;
  if (ctx.kubectl_mode) {
    addConnectionFlags(p->Cmd->PersistentFlags(), ctx);
    p->Cmd->annotations[cli::kProgramNameAnnotation] = ctx.program_name;
  }
  return p;
}

cli::Args adoptProgramName(const std::string& argv0, cli::Args args, RunContext& ctx) {
  const std::string name = argv0.substr(argv0.rfind('/') + 1);
  if (name == "kubectl-vm" || name == "kubectl_complete-vm") {
    plugin::SetStandaloneHostTool("kubectl");
    ctx.kubectl_mode = true;
    ctx.program_name = name;
  }
  // kubectl hands its completion helper the words after "kubectl vm", the last one partial.
  if (name == "kubectl_complete-vm") args.insert(args.begin(), cli::kCompleteRequest);
  return args;
}

int runVm(plugin::PluginDescriptor& descriptor, const cli::Args& args) {
  RunContext ctx;
  return runVm(descriptor, args, ctx);
}

int runVm(plugin::PluginDescriptor& descriptor, const cli::Args& args, RunContext& ctx) {
  auto p = newVmPlugin(descriptor, ctx);
  if (!p) log::Fatal(p.error(), "Failed creating plugin descriptor");
  if (!p->Execute(args)) {
    if (!ctx.failure_hint.empty()) log::Info(ctx.failure_hint);
    log::Info("Run '" + plugin::HostToolName() + " vm --help' for usage");
    return 1;
  }
  return 0;
}

}  // namespace orx::vm
