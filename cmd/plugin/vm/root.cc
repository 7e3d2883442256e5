#include "cmd/plugin/vm/root.h"

#include "cmd/plugin/vm/completion.h"
#include "cmd/plugin/vm/web_console_cmd.h"
#include "platform/boundary/descriptor_stream.h"
#include "platform/cli/completion.h"
#include "platform/path/base_name.h"
#include "runtime/log/log.h"
#include "runtime/log/terminal.h"
#include "runtime/plugin/buildinfo/buildinfo.h"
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

// kubectl's connection flags, for the plugin run as kubectl's plugin: the same names, shorthands
// and meaning as kubectl's own, so that "kubectl vm web-console web-1 -n prod --context dev"
// reaches what "kubectl get vm web-1 -n prod --context dev" reaches. They are defined on the
// root's persistent flags, so that they stand before or after the command name, and store into
// ctx.overrides; -n, --context, --cluster and --user complete from the kubeconfig (and -n from
// the cluster too).
void AddConnectionFlags(cli::FlagSet& flags, RunContext& ctx) {
  auto& o = ctx.overrides;
  flags.StringVar(&o.kubeconfig, "kubeconfig", "", "",
                  "Path to the kubeconfig file to use, instead of $KUBECONFIG or ~/.kube/config");
  flags.StringVar(&o.context, "context", "", "", "The name of the kubeconfig context to use");
  flags.StringVar(&o.cluster, "cluster", "", "", "The name of the kubeconfig cluster to use");
  flags.StringVar(&o.user, "user", "", "", "The name of the kubeconfig user to use");
  flags.StringVar(&o.namespace_, "namespace", "n", "", "The namespace of the virtual machine");
  flags.StringVar(&o.server, "server", "s", "", "The address and port of the Kubernetes API server");
  flags.StringVar(&o.token, "token", "", "", "Bearer token for authentication to the API server");
  flags.StringVar(&o.impersonate, "as", "", "", "Username to impersonate for the operation");
  flags.StringArrayVar(&o.impersonate_groups, "as-group", "", {},
                       "Group to impersonate for the operation; repeat the flag for several groups");
  flags.StringVar(&o.impersonate_uid, "as-uid", "", "", "UID to impersonate for the operation");
  flags.StringVar(&o.certificate_authority, "certificate-authority", "", "",
                  "Path to a certificate file of the certificate authority");
  flags.StringVar(&o.client_certificate, "client-certificate", "", "", "Path to a client certificate file for TLS");
  flags.StringVar(&o.client_key, "client-key", "", "", "Path to a client key file for TLS");
  flags.BoolVar(&o.insecure_skip_tls_verify, "insecure-skip-tls-verify", "", false,
                "If true, the server's certificate is not checked: the connection is not secure");
  flags.StringVar(&o.tls_server_name, "tls-server-name", "", "",
                  "Server name to check the server's certificate against, instead of the server's host");
  flags.StringVar(&o.request_timeout, "request-timeout", "", "0",
                  "How long a single request to the server may take, with a unit (1s, 2m, 3h); 0: no limit");
  auto names = [&ctx](KubeconfigEntry entry) {
    return [&ctx, entry](const std::string&) { return CompleteKubeconfigNames(ctx.loader(), entry); };
  };
  flags.Lookup("context")->complete_value = names(KubeconfigEntry::kContext);
  flags.Lookup("cluster")->complete_value = names(KubeconfigEntry::kCluster);
  flags.Lookup("user")->complete_value = names(KubeconfigEntry::kUser);
  flags.Lookup("namespace")->complete_value = [&ctx](const std::string& partial) {
    return CompleteNamespaces(ctx.loader(), ctx.limits.completion, partial);
  };
}

// The command tree as kubectl's plugin: kubectl's words, connection flags, -v and help layout.
void ShapeForKubectl(plugin::Plugin& plugin, const plugin::PluginDescriptor& descriptor, RunContext& ctx) {
  cli::Command& root = *plugin.Cmd;
  // The descriptor's description speaks to users of the host tool.
  root.short_help = "Open the web console of a virtual machine.";
  root.long_help =
      "kubectl vm web-console NAME hands you a one-time URL that opens the web console of the virtual machine NAME "
      "in your web browser. It reaches the cluster as kubectl does: through the kubeconfig, its current context and "
      "the global options that kubectl vm options lists.";
  root.version = descriptor.Version;
  root.annotations[cli::kProgramNameAnnotation] = ctx.program_name;
  // kubectl offers -h and --help itself when it completes a plugin's flags.
  if (ctx.program_name == "kubectl_complete-vm") root.annotations[cli::kHostCompletesHelpAnnotation] = "true";

  AddConnectionFlags(root.PersistentFlags(), ctx);
  auto& v = root.PersistentFlags().Int32Var(&ctx.kubectl_verbosity, kKubectlVerbosityFlag, kKubectlVerbosityFlag, 0,
                                            "Number for the log level verbosity, as --verbose: 5 shows details, 6 "
                                            "each request with its time");
  v.complete_value = [](const std::string&) {
    return std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  };

  plugin::ListGlobalOptionsApart(plugin);
  for (const auto& child : root.Commands()) {
    if (child->Name() == plugin::kGlobalOptionsCommand) child->annotations[cli::kNoPageAnnotation] = "true";
    if (child->Name() == "version") {
      child->hidden = false;
      child->short_help = "Print the version of kubectl vm";
      child->annotations[cli::kNoPageAnnotation] = "true";
    }
  }
}

}  // namespace

plugin::PluginDescriptor NewDescriptor() {
  plugin::PluginDescriptor d;
  d.Name = "vm";
  d.Description = "VM Plugin for ORX Workload CLI";
  d.Group = "Run";
  d.Version = buildinfo::Version;
  d.BuildSHA = buildinfo::SHA;
  return d;
}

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
  ctx.command_tree = p->Cmd;
  if (!status) {
    if (ctx.left_question) return kLeftExitStatus;
    if (!status.error().hint().empty()) log::Info(status.error().hint());
    log::Info("Run '" + plugin::HostToolName(ctx.process) + " vm --help' for usage");
    return 1;
  }
  return 0;
}

}  // namespace orx::vm
