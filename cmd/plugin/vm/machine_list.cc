/*
 * Fetches the cluster's virtual machines and, when the user named none, lets them pick one.
 * PickMachine takes the namespace from the loader and calls the loader overload of ListMachines,
 * which makes a clientset and passes its REST client to the overload that sends the request and
 * reads the answer. The sorted result goes to ChooseMachine, which draws the question. A namespace
 * or list that cannot be had is only logged, and the caller's own error is returned in its place.
 */
#include "cmd/plugin/vm/machine_list.h"

#include <fmt/format.h>

#include <algorithm>
#include <tuple>

#include "api/v1alpha2/codec.h"
#include "api/v1alpha2/group_version.h"
#include "api/v1alpha2/virtual_machine.h"
#include "cmd/plugin/vm/cluster_connection.h"
#include "cmd/plugin/vm/verbosity.h"
#include "platform/kube/client/resource_query.h"
#include "platform/net/dns_name.h"
#include "platform/term/ask.h"
#include "platform/text/quote.h"
#include "runtime/component/prompt.h"
#include "runtime/log/log.h"

namespace orx::vm {

namespace v1alpha2 = api::v1alpha2;

errors::Result<std::vector<MachineSummary>> ListMachines(const kube::rest::RESTClient& rest,
                                                         const MachineListQuery& query) {
  auto request = rest.Get().AbsPath({fmt::format("/apis/{}", v1alpha2::vmAPIGroup), v1alpha2::kVersion});
  // Without a namespace the path names the collection across the whole cluster. For namespace
  // "dev", name "db" and max_items 0 the request goes to the collection under namespaces/dev with
  // a field selector for db and no limit parameter.
  if (!query.namespace_name.empty()) request.Namespace(query.namespace_name);
  request.Resource(v1alpha2::kResourceVirtualMachines);
  if (!query.name.empty()) request.Param("fieldSelector", kube::client::NameFieldSelector(query.name));
  // A list the server cuts short is not continued: with max_items 50 and 200 machines, the caller
  // gets what the first page holds, and the sort below orders that page alone.
  if (query.max_items > 0) request.Param("limit", std::to_string(query.max_items));
  auto result = request.Timeout(query.time_limit).MaxBodyBytes(kMaxListBytes).Do();
  if (result.error) return errors::Fail(*result.error);

  auto list = v1alpha2::ParseJson(result.body);
  if (!list) return errors::Fail(list.error());
  // The checks run left to right, so "items" is looked up only in an object that has it. An empty
  // array passes and gives an empty vector, not an error.
  if (!list->is_object() || !list->contains("items") || !(*list)["items"].is_array()) {
    return errors::Fail("the list of virtual machines has no items");
  }
  std::vector<MachineSummary> machines;
  for (const auto& item : (*list)["items"]) {
    // Declared inside the loop so that a field missing from one item cannot keep the value of the
    // item before it.
    v1alpha2::VirtualMachine vm;
    if (!v1alpha2::FromJson(item, "", &vm) || !net::IsDns1123Subdomain(vm.metadata.name)) continue;
    machines.push_back(
        MachineSummary{vm.metadata.name, vm.metadata.namespace_, vm.spec.power_state, vm.IsPoweredOff()});
  }
  // The namespace decides first and the name breaks ties: dev/web comes before prod/app.
  std::sort(machines.begin(), machines.end(), [](const MachineSummary& a, const MachineSummary& b) {
    return std::tie(a.namespace_name, a.name) < std::tie(b.namespace_name, b.name);
  });
  return machines;
}

errors::Result<std::vector<MachineSummary>> ListMachines(kube::client::ClientConfigLoader& loader,
                                                         const MachineListQuery& query) {
  // The time limit is applied to the client here and again to the request in the other overload.
  // The local clientset lives until the return, so the REST client stays usable throughout the
  // call.
  auto clientset = QuickClientset(loader, query.time_limit);
  if (!clientset) return errors::Fail(clientset.error());
  return ListMachines((*clientset)->rest(), query);
}

namespace {

// The cluster's own wording is kept; a machine that is not powered off and has no power state gets
// an empty note.
std::string PowerStateNote(const MachineSummary& machine) {
  if (machine.powered_off) return machine.power_state + " (no console until powered on)";
  return machine.power_state;
}

std::string EmptyNamespaceHint(const RunContext& ctx) {
  if (ctx.kubectl_mode) return "Name the namespace of the machine with -n NAMESPACE";
  return "The namespace is that of the kubeconfig's current context; "
         "kubectl config set-context --current --namespace=NAMESPACE changes it";
}

}  // namespace

// Standard output is deliberately not tested: with it piped away, the question can still be asked
// through the other two.
bool PickerApplies(const RunContext& ctx) {
  return ctx.process.in.terminal && ctx.process.err.terminal && ctx.output.empty();
}

errors::Result<std::optional<std::string>> ChooseMachine(const boundary::Process& process,
                                                         const std::vector<MachineSummary>& machines,
                                                         const std::string& namespace_name) {
  component::PromptSpec question{.Message = "Choose a virtual machine in namespace " + text::Printable(namespace_name)};
  for (const auto& machine : machines) {
    question.Options.push_back(machine.name);
    question.Descriptions.push_back(PowerStateNote(machine));
  }
  // Machines keep the order of the vector. Given a (off), b (on) and c (on), the focus starts on
  // b; when all are off, Default is left unset and they are still offered.
  auto usable = std::find_if(machines.begin(), machines.end(), [](const auto& m) { return !m.powered_off; });
  if (usable != machines.end()) question.Default = usable->name;
  std::string answer;
  auto asked =
      component::Prompt(question, &answer, component::WithStdio({process.in.fd, process.out.fd, process.err.fd}));
  if (!asked) {
    const auto& message = asked.error().message();
    // Leaving is told apart from failure by the exact message text, so an error wrapped with more
    // words would count as a failure.
    if (message == term::kInterrupt || message == term::kEndOfInput) return std::nullopt;
    return errors::Fail(asked.error());
  }
  return answer;
}

errors::Result<std::string> PickMachine(RunContext& ctx, cli::Command& cmd, const errors::Error& no_name) {
  auto ns = ctx.loader().Namespace();
  if (!ns) {
    log::V(kFailureDetailLevel)->Error(ns.error(), "No namespace to list the VMs of");
    return errors::Fail(no_name);
  }
  // Picking shares the short completion limit, 5 seconds by default, since a person is waiting.
  // With max_items 0 no limit parameter is sent, so the list is not cut to a number.
  auto machines = ListMachines(
      ctx.loader(), {.namespace_name = *ns, .name = "", .max_items = 0, .time_limit = ctx.limits.completion});
  if (!machines) {
    log::V(kFailureDetailLevel)->Error(machines.error(), "Failed to list the VMs to choose from");
    return errors::Fail(no_name);
  }
  // An empty list is a real answer from the cluster, so it gets its own error and hint instead of
  // no_name.
  if (machines->empty()) {
    return errors::Fail(
        errors::Error(fmt::format("no virtual machines to choose from in namespace {}", text::Quote(*ns)))
            .WithHint(EmptyNamespaceHint(ctx)));
  }
  auto chosen = ChooseMachine(ctx.process, *machines, *ns);
  // The value is an optional inside a Result: !chosen is a failed prompt, !*chosen a question the
  // user left, and **chosen the name.
  if (!chosen) return errors::Fail(chosen.error());
  if (!*chosen) {
    // Left on purpose: nothing was sent, and there is nothing to explain.
    ctx.left_question = true;
    // Still returned as a failure, so that the caller does not go on without a name; the flag
    // keeps its text from being printed.
    cmd.silence_errors = true;
    return errors::Fail("the machine was not chosen");
  }
  return **chosen;
}

}  // namespace orx::vm
