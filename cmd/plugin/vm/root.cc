#include "cmd/plugin/vm/root.h"

#include "cmd/plugin/vm/kubectl_shape.h"
#include "cmd/plugin/vm/machine_picker.h"
#include "cmd/plugin/vm/web_console_cmd.h"
#include "platform/boundary/descriptor_stream.h"
#include "platform/cli/completion.h"
#include "platform/path/base_name.h"
#include "runtime/log/log.h"
#include "runtime/log/terminal.h"
#include "runtime/plugin/invocation_context.h"

namespace orx::vm {
namespace {

constexpr const char* kKubectlVerbosityFlag = "v";

bool IsKubectlName(std::string_view name) { return name == "kubectl-vm" || name == "kubectl_complete-vm"; }

// For as long as the run lasts, the package logger writes to the run's standard streams; as
// kubectl's plugin, standard output holds results alone and detail traces go to standard error.
class LogToProcess {
 public:
  LogToProcess(const boundary::Process& process, bool details_to_stderr) {
    log::PackageWriter().SetDescriptors(process.out.fd, process.err.fd);
    log::PackageWriter().DetailsToStderr(details_to_stderr);
  }
  ~LogToProcess() {
    log::PackageWriter().SetDescriptors(log::kStdout, log::kStderr);
    log::PackageWriter().DetailsToStderr(false);
  }
  LogToProcess(const LogToProcess&) = delete;
  LogToProcess& operator=(const LogToProcess&) = delete;
};

}  // namespace

errors::Status ApplyVerbosity(cli::Command& cmd, const cli::Args&) {
  auto level = cmd.Flags().GetInt32("verbose");
  if (!level) return errors::Fail(level.error());
  std::int32_t chosen = *level;
  // kubectl's -v names the same levels; given both, the higher one wins.
  if (cmd.Flags().Lookup(kKubectlVerbosityFlag) != nullptr) {
    auto v = cmd.Flags().GetInt32(kKubectlVerbosityFlag);
    if (!v) return errors::Fail(v.error());
    chosen = std::max(chosen, *v);
  }
  if (chosen > 0) log::SetVerbosity(chosen);
  return {};
}

errors::Result<plugin::Plugin> NewVmPlugin(plugin::PluginDescriptor& descriptor, RunContext& ctx) {
  auto p = plugin::NewPlugin(descriptor);
  if (!p) return p;
  p->Cmd->annotations[plugin::kHostToolAnnotation] = ctx.process.host_tool;
  p->AddCommands({NewWebConsoleCmd(ctx)});
  p->Cmd->persistent_pre_run = ApplyVerbosity;
  if (ctx.kubectl_mode) ShapeForKubectl(*p, descriptor, ctx);
  return p;
}

std::string HostToolOf(const std::string& argv0) { return IsKubectlName(path::BaseName(argv0)) ? "kubectl" : "orx"; }

cli::Args AdoptProgramName(const std::string& argv0, cli::Args args, RunContext& ctx) {
  const std::string name(path::BaseName(argv0));
  if (IsKubectlName(name)) {
    ctx.kubectl_mode = true;
    ctx.program_name = name;
  }
  // kubectl hands its completion helper the words after "kubectl vm", the last one partial.
  if (name == "kubectl_complete-vm") args.insert(args.begin(), cli::kCompleteRequest);
  return args;
}

int RunVm(plugin::PluginDescriptor& descriptor, const cli::Args& args) {
  auto process = boundary::Process::Real();
  RunContext ctx(process);
  return RunVm(descriptor, args, ctx);
}

int RunVm(plugin::PluginDescriptor& descriptor, const cli::Args& args, RunContext& ctx) {
  LogToProcess log_to_process(ctx.process, ctx.kubectl_mode);
  auto p = NewVmPlugin(descriptor, ctx);
  if (!p) log::Fatal(p.error(), "Failed creating plugin descriptor");
  boundary::DescriptorStream err(ctx.process.err.fd);
  p->Cmd->SetErr(&err);
  auto status = p->Execute(args);
  p->Cmd->SetErr(nullptr);
  if (!status) {
    if (ctx.left_question) return kLeftExitStatus;
    if (!status.error().hint().empty()) log::Info(status.error().hint());
    log::Info("Run '" + plugin::HostToolName(ctx.process) + " vm --help' for usage");
    return 1;
  }
  return 0;
}

}  // namespace orx::vm
