#include "cmd/plugin/vm/web_console.h"

#include <fmt/format.h>

#include <memory>

#include "api/v1alpha2/codec.h"
#include "api/v1alpha2/group_version.h"
#include "api/v1alpha2/virtual_machine.h"
#include "cmd/plugin/vm/console_request.h"
#include "cmd/plugin/vm/console_url.h"
#include "cmd/plugin/vm/failure_hint.h"
#include "cmd/plugin/vm/verbosity.h"
#include "cmd/plugin/vm/wait_spinner.h"
#include "platform/boundary/descriptor_stream.h"
#include "platform/kube/rest/api_errors.h"
#include "platform/text/quote.h"
#include "platform/text/unicode.h"
#include "runtime/component/prompt.h"
#include "runtime/component/validators.h"
#include "runtime/config/config.h"
#include "runtime/config/types/context_type.h"
#include "runtime/log/log.h"

namespace orx::vm {

namespace {

namespace v1alpha2 = api::v1alpha2;

// With -o, standard output carries the result alone: every other line of the run, progress and
// detail traces alike, goes to standard error for as long as the run lasts, and progress not at
// all unless a verbosity was asked for.
class OutputLinesToStderr {
 public:
  explicit OutputLinesToStderr(const RunContext& ctx)
      : active_(!ctx.output.empty()), hide_progress_(ctx.ProgressHidden()), err_(ctx.process.err.fd) {
    if (active_) log::PackageWriter().SetStdout(&err_);
    if (hide_progress_) log::PackageWriter().HideProgress(true);
  }
  ~OutputLinesToStderr() {
    if (active_) log::PackageWriter().SetStdout(nullptr);
    if (hide_progress_) log::PackageWriter().HideProgress(false);
  }
  OutputLinesToStderr(const OutputLinesToStderr&) = delete;
  OutputLinesToStderr& operator=(const OutputLinesToStderr&) = delete;

 private:
  bool active_;
  bool hide_progress_;
  boundary::DescriptorStream err_;
};

// What -o reports of the machine, before a road adds its own.
ConsoleResult MachineResult(const ClusterConnection& cluster, const std::string& name) {
  ConsoleResult result;
  result.machine_name = name;
  result.machine_namespace = cluster.namespace_name;
  return result;
}

// The portal road's project name: the context's metadata, else asked for. A projectName that is
// not text is treated as absent, so the user is asked for one.
errors::Result<std::string> ProjectName(const RunContext& ctx, const config::types::Context& context) {
  if (auto it = context.additional_metadata.find("projectName");
      it != context.additional_metadata.end() && it->second.is_string() && !it->second.get<std::string>().empty()) {
    return it->second.get<std::string>();
  }
  auto answer = promptField(ctx.process, "Provide the project name of the namespace", "");
  if (!answer) {
    log::V(kFailureDetailLevel)->Error(answer.error(), "No project name provided for the namespace of the VM");
    if (ctx.process.in.terminal) return errors::Fail(answer.error());
    return errors::Fail(answer.error().WithHint(ProjectNameHint(ctx.process.env, context.name)));
  }
  if (answer->empty()) {
    log::V(kFailureDetailLevel)->Errorf("No project name provided for the namespace of the VM");
    return errors::Fail("no project name provided for the namespace of the VM");
  }
  return *answer;
}

errors::Status PortalRoad(const RunContext& ctx, const ClusterConnection& cluster, const std::string& name,
                          const config::types::Context& context) {
  auto project = ProjectName(ctx, context);
  if (!project) return errors::Fail(project.error());
  ConsoleResult result = MachineResult(cluster, name);
  result.url = PortalPageURL(cluster, *project, name);
  result.road = kRoadPortal;
  return printWebConsoleURL(ctx, result);
}

struct ConsolePage {
  v1alpha2::VirtualMachineWebConsoleRequestStatus status;
  std::string url;
};

// The wait for the cluster's answer, up to the page URL made from it, with the spinner showing;
// the spinner is gone when this returns, before anything is printed.
errors::Result<ConsolePage> AwaitConsolePage(const RunContext& ctx, const ClusterConnection& cluster,
                                             const v1alpha2::VirtualMachineWebConsoleRequest& created,
                                             const crypto::PrivateKey& private_key) {
  // Shared only so that the connection's retry notes see it go: it ends with this function.
  auto spinner = std::make_shared<WaitSpinner>(ctx.process, "Waiting for the console URL", !ctx.ProgressHidden());
  cluster.retry_notes->ShowOn(spinner);
  auto status =
      waitForWcrStatusChange(cluster, ctx.limits.watch, created.metadata.name, created.metadata.resource_version);
  if (!status) {
    spinner->Stop();
    log::V(kFailureDetailLevel)->Error(status.error(), "Failed waiting at Wcr status change");
    return errors::Fail(status.error());
  }
  auto console_url = decryptWebConsoleResponse(status->response, private_key);
  if (!console_url) {
    spinner->Stop();
    log::V(kFailureDetailLevel)->Error(console_url.error(), "Failed while decrypting web console response");
    return errors::Fail(console_url.error());
  }
  const bool via_proxy = !ConsoleHostReachable(*console_url);
  auto page = WebConsolePageURL(cluster, created.metadata.uid, *console_url, status->proxy_addr, via_proxy);
  if (!page) return errors::Fail(page.error());
  return ConsolePage{std::move(*status), std::move(*page)};
}

errors::Status ConsoleRequestRoad(const RunContext& ctx, const ClusterConnection& cluster, const std::string& name,
                                  crypto::BackgroundRsaKey& key) {
  // While the key is still being made: the discovery cache (or, the first time, discovery) is then
  // off the path from the key to the URL. A request that could not be watched would be left in
  // the cluster unanswered, so a failed look-up ends the run before one is made.
  if (auto found = LookUpWatchedResource(cluster); !found) {
    log::V(kFailureDetailLevel)->Error(found.error(), "Failed to look up the WebConsoleRequest resource type");
    return errors::Fail(found.error().WithHint(LookUpFailureHint(ctx, cluster, found.error())));
  }
  auto keys = JoinKeyPair(key);
  if (!keys) {
    log::V(kFailureDetailLevel)->Error(keys.error(), "Failed to generate key pair");
    return errors::Fail(keys.error());
  }
  auto created = createWebConsoleRequest(ctx, cluster, name, keys->public_key_pem);
  if (!created) {
    log::V(kFailureDetailLevel)->Error(created.error(), "Failed to create web console request");
    return errors::Fail(created.error());
  }
  if (!ctx.short_output) {
    log::Outputf("Successfully created a new WebConsoleRequest '{}' in namespace '{}'\n", created->metadata.name,
                 text::Printable(cluster.namespace_name));
    log::Outputf("Waiting for the above WebConsoleRequest to be processed...");
  }
  auto page = AwaitConsolePage(ctx, cluster, *created, keys->private_key);
  if (!page) return errors::Fail(page.error());
  ConsoleResult result = MachineResult(cluster, name);
  result.request_name = created->metadata.name;
  result.request_namespace = cluster.namespace_name;
  result.url = page->url;
  result.expiry = page->status.expiry_time;
  result.road = kRoadConsoleRequest;
  return printWebConsoleURL(ctx, result);
}

}  // namespace

errors::Status RunWebConsole(const RunContext& ctx, const cli::Args& args) {
  OutputLinesToStderr result_alone(ctx);
  // The key pair takes longer than everything up to the POST, so it is made meanwhile; leaving
  // this function on any road stops what is left of it.
  auto key = StartKeyPair();
  auto cluster = setupKubeConfig(ctx.loader(), ctx.limits);
  if (!cluster) {
    log::Error(cluster.error(), "Failed to set up required kube config before executing the command");
    return errors::Fail(cluster.error());
  }
  if (auto ok = execVMSubcommands(ctx, *cluster, args, *key); !ok) {
    log::Error(ok.error(), "Failed to execute VM sub commands");
    return ok;
  }
  return {};
}

errors::Status execVMSubcommands(const RunContext& ctx, const ClusterConnection& cluster,
                                 const std::vector<std::string>& args, crypto::BackgroundRsaKey& key) {
  return execWebConsole(ctx, cluster, args, key);
}

errors::Status execWebConsole(const RunContext& ctx, const ClusterConnection& cluster,
                              const std::vector<std::string>& args, crypto::BackgroundRsaKey& key) {
  if (args.size() != 1) return errors::Fail("only one VM name must be specified");
  const std::string& name = args[0];
  log::V(kDetailLevel)->Outputf("Executing web console request for VM {}", text::Quote(name));

  if (auto checked = checkVM(ctx, cluster, name); !checked) {
    log::V(kFailureDetailLevel)->Error(checked.error(), fmt::format("Failed to check VM {}", text::Quote(name)));
    return checked;
  }
  // kubectl's plugin asks for the console of the cluster its flags chose: no client
  // configuration file is involved.
  if (ctx.kubectl_mode) return ConsoleRequestRoad(ctx, cluster, name, key);
  const auto& env = ctx.process.env;
  auto contexts = config::GetAllActiveContextsMap(env);
  if (!contexts) {
    log::V(kFailureDetailLevel)->Error(contexts.error(), "Failed to get active context");
    return errors::Fail(contexts.error().WithHint(ClientConfigHint(env)));
  }
  if (contexts->size() != 1) {
    log::V(kFailureDetailLevel)
        ->Error(std::nullopt,
                fmt::format("Failed to get active context. Length of active context map: {}", contexts->size()));
    auto hint = ActiveContextsHint(env, contexts->size(),
                                   contexts->empty() ? config::ClientConfigReadProblem(env) : std::nullopt);
    return errors::Fail(errors::Error("failed to get active context").WithHint(std::move(hint)));
  }
  const auto& [type, context] = *contexts->begin();
  if (type == config::types::kContextTypeBrevant) {
    // This road needs no key, and its prompt may wait on the user: free the processors now.
    key.Stop();
    return PortalRoad(ctx, cluster, name, *context);
  }
  return ConsoleRequestRoad(ctx, cluster, name, key);
}

errors::Status checkVM(const RunContext& ctx, const ClusterConnection& cluster, const std::string& name) {
  auto sent = cluster.clientset->rest()
                  .Get()
                  .AbsPath({fmt::format("/apis/{}", v1alpha2::vmAPIGroup), v1alpha2::kVersion})
                  .Namespace(cluster.namespace_name)
                  .Resource(v1alpha2::kResourceVirtualMachines)
                  .Name(name)
                  .Send();
  // After the machine's request has its connection under way: had they gone first, it would wait
  // to learn whether theirs can carry it too.
  StartWatchedResourceLookUp(cluster);
  auto result = sent.Wait();
  if (result.error) {
    errors::Error err = *result.error;
    const bool not_found = !kube::rest::IsForbidden(err) && kube::rest::IsNotFound(err);
    if (kube::rest::IsForbidden(err)) {
      err = errors::Error("Edit/Owner permission to the VM's namespace is required");
    } else if (not_found) {
      err = errors::Error(fmt::format("requested target VM not found: {}/{}", text::Printable(cluster.namespace_name),
                                      text::Printable(name)));
    }
    log::V(kFailureDetailLevel)
        ->Error(err,
                fmt::format("Error checking target VM. Response from API-Server {}", text::Printable(result.body)));
    return errors::Fail(
        err.WithHint(not_found ? MachineElsewhereHint(ctx, cluster, name) : RequestFailureHint(ctx, cluster, result)));
  }
  auto vm = v1alpha2::Decode<v1alpha2::VirtualMachine>(result.body);
  if (!vm) {
    log::V(kFailureDetailLevel)
        ->Error(vm.error(),
                fmt::format("failed to unmarshal the virtual machine response data {}", text::Printable(result.body)));
    return errors::Fail(vm.error());
  }
  if (vm->IsPoweredOff()) {
    return errors::Fail("VM is in powered off state. Please power on the VM to generate a WebConsole URL");
  }
  return {};
}

errors::Result<std::string> promptField(const boundary::Process& process, const std::string& message,
                                        const std::string& def) {
  std::string answer;
  auto status = component::Prompt(component::PromptSpec{.Message = message, .Default = def}, &answer,
                                  component::WithValidator(component::Required),
                                  component::WithValidator(component::NoOnlySpaces),
                                  component::WithStdio({process.in.fd, process.out.fd, process.err.fd}));
  if (!status) return errors::Fail(status.error());
  return text::TrimSpace(answer);
}

}  // namespace orx::vm
