#include "cmd/plugin/vm/web_console.h"

#include <fmt/format.h>
#include <unistd.h>

#include "api/v1alpha2/codec.h"
#include "api/v1alpha2/group_version.h"
#include "api/v1alpha2/virtual_machine.h"
#include "cmd/plugin/vm/browser.h"
#include "cmd/plugin/vm/console_answer.h"
#include "cmd/plugin/vm/console_request.h"
#include "cmd/plugin/vm/console_result.h"
#include "cmd/plugin/vm/console_url.h"
#include "cmd/plugin/vm/failure_hint.h"
#include "cmd/plugin/vm/request_watch.h"
#include "cmd/plugin/vm/wait_progress.h"
#include "platform/kube/rest/api_errors.h"
#include "platform/net/url.h"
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

// One segment of the portal's page path. Percent-escaping keeps a name from adding segments, a
// query or a fragment; a whole "." or ".." is escaped too, so that it cannot climb a level.
std::string portalSegment(const std::string& value) {
  if (value == "." || value == "..") return value == "." ? "%2E" : "%2E%2E";
  return net::PathEscape(value);
}

errors::Status portalRoad(RunContext& ctx, const std::string& name, const config::types::Context& context) {
  // A projectName that is not text is treated as absent, so the user is asked for one.
  if (auto it = context.additional_metadata.find("projectName");
      it != context.additional_metadata.end() && it->second.is_string()) {
    ctx.project = it->second.get<std::string>();
  }
  if (ctx.project.empty()) {
    auto answer = promptField("Provide the project name of the namespace", "");
    if (!answer) {
      log::V(4)->Error(answer.error(), "No project name provided for the namespace of the VM");
      if (::isatty(STDIN_FILENO) != 1) ctx.failure_hint = projectNameHint(context.name);
      return errors::Fail(answer.error());
    }
    if (answer->empty()) {
      log::V(4)->Errorf("No project name provided for the namespace of the VM");
      return errors::Fail("no project name provided for the namespace of the VM");
    }
    ctx.project = *answer;
  }
  auto url = fmt::format("https://{}/automation/#/machines/remote-console/{}/{}/{}\n",
                         net::BracketIPv6(ctx.cluster.api_server_addr), portalSegment(ctx.project),
                         portalSegment(ctx.cluster.namespace_name), portalSegment(name));
  ctx.result.url = url.substr(0, url.size() - 1);
  ctx.result.road = kRoadPortal;
  if (ctx.output.empty()) {
    log::Outputf("WebConsole URL: {}", url);
  } else if (auto written = writeConsoleResult(ctx); !written) {
    return written;
  }
  if (ctx.open_url) openInBrowser(ctx.result.url);
  return {};
}

errors::Status consoleRequestRoad(RunContext& ctx, const std::string& name, crypto::BackgroundRsaKey& key) {
  // While the key is still being made: the discovery cache (or, the first time, discovery) is then
  // off the path from the key to the URL.
  lookUpWatchedResource(ctx);
  auto keys = joinKeyPair(key);
  if (!keys) {
    log::V(4)->Error(keys.error(), "Failed to generate key pair");
    return errors::Fail(keys.error());
  }
  auto created = createWebConsoleRequest(ctx, name, keys->public_key_pem);
  if (!created) {
    log::V(4)->Error(created.error(), "Failed to create web console request");
    return errors::Fail(created.error());
  }
  ctx.result.request_name = created->metadata.name;
  ctx.result.request_namespace = ctx.cluster.namespace_name;
  if (!ctx.short_output) {
    log::Outputf("Successfully created a new WebConsoleRequest '{}' in namespace '{}'\n", created->metadata.name,
                 text::Printable(ctx.cluster.namespace_name));
    log::Outputf("Waiting for the above WebConsoleRequest to be processed...");
  }
  WaitSpinner spinner("Waiting for the console URL", ctx.spinner);
  auto status = waitForWcrStatusChange(ctx, created->metadata.name, created->metadata.resource_version);
  if (!status) {
    spinner.Stop();
    log::V(4)->Error(status.error(), "Failed waiting at Wcr status change");
    return errors::Fail(status.error());
  }
  auto url = decryptWebConsoleResponse(status->response, keys->private_key);
  if (!url) {
    spinner.Stop();
    log::V(4)->Error(url.error(), "Failed while decrypting web console response");
    return errors::Fail(url.error());
  }
  return printWebConsoleURL(ctx, created->metadata.uid, *url, *status);
}

}  // namespace

errors::Status execVMSubcommands(RunContext& ctx, const std::vector<std::string>& args, crypto::BackgroundRsaKey& key) {
  return execWebConsole(ctx, args, key);
}

errors::Status execWebConsole(RunContext& ctx, const std::vector<std::string>& args, crypto::BackgroundRsaKey& key) {
  if (args.size() != 1) return errors::Fail("only one VM name must be specified");
  const std::string& name = args[0];
  log::V(5)->Outputf("Executing web console request for VM {}", text::Quote(name));
  ctx.result.machine_name = name;
  ctx.result.machine_namespace = ctx.cluster.namespace_name;

  if (auto checked = checkVM(ctx, name); !checked) {
    log::V(4)->Error(checked.error(), fmt::format("Failed to check VM {}", text::Quote(name)));
    return checked;
  }
  // kubectl's plugin asks for the console of the cluster its flags chose: no client
  // configuration file is involved.
  if (ctx.kubectl_mode) return consoleRequestRoad(ctx, name, key);
  auto contexts = config::GetAllActiveContextsMap();
  if (!contexts) {
    log::V(4)->Error(contexts.error(), "Failed to get active context");
    ctx.failure_hint = clientConfigHint();
    return errors::Fail(contexts.error());
  }
  if (contexts->size() != 1) {
    log::V(4)->Error(std::nullopt,
                     fmt::format("Failed to get active context. Length of active context map: {}", contexts->size()));
    ctx.failure_hint =
        activeContextsHint(contexts->size(), contexts->empty() ? config::ClientConfigReadProblem() : std::nullopt);
    return errors::Fail("failed to get active context");
  }
  const auto& [type, context] = *contexts->begin();
  if (type == config::types::kContextTypeBrevant) {
    // This road needs no key, and its prompt may wait on the user: free the processors now.
    key.Stop();
    return portalRoad(ctx, name, *context);
  }
  return consoleRequestRoad(ctx, name, key);
}

errors::Status checkVM(RunContext& ctx, const std::string& name) {
  auto& clientset = *ctx.cluster.clientset;
  auto result = clientset.rest()
                    .Get()
                    .AbsPath({fmt::format("/apis/{}", v1alpha2::vmAPIGroup), v1alpha2::kVersion})
                    .Namespace(ctx.cluster.namespace_name)
                    .Resource(v1alpha2::kResourceVirtualMachines)
                    .Name(name)
                    .Do();
  if (result.error) {
    errors::Error err = *result.error;
    if (kube::rest::IsForbidden(err)) {
      err = errors::Error("Edit/Owner permission to the VM's namespace is required");
    } else if (kube::rest::IsNotFound(err)) {
      err = errors::Error(fmt::format("requested target VM not found: {}/{}",
                                      text::Printable(ctx.cluster.namespace_name), text::Printable(name)));
    }
    log::V(4)->Error(
        err, fmt::format("Error checking target VM. Response from API-Server {}", text::Printable(result.body)));
    ctx.failure_hint = requestFailureHint(ctx, result);
    return errors::Fail(err);
  }
  auto vm = v1alpha2::Decode<v1alpha2::VirtualMachine>(result.body);
  if (!vm) {
    log::V(4)->Error(vm.error(), fmt::format("failed to unmarshal the virtual machine response data {}",
                                             text::Printable(result.body)));
    return errors::Fail(vm.error());
  }
  if (vm->IsPoweredOff()) {
    return errors::Fail("VM is in powered off state. Please power on the VM to generate a WebConsole URL");
  }
  return {};
}

errors::Result<std::string> promptField(const std::string& message, const std::string& def) {
  std::string answer;
  auto status = component::Prompt(component::PromptSpec{.Message = message, .Default = def}, &answer,
                                  component::WithValidator(component::Required),
                                  component::WithValidator(component::NoOnlySpaces));
  if (!status) return errors::Fail(status.error());
  return text::TrimSpace(answer);
}

}  // namespace orx::vm
