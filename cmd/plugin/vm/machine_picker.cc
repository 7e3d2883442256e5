/*
 * Asks which machine is meant when none was named and runs web-console for the answer.
 * RunWithChosenMachine drives the steps: namespace, list, question, run. Each step needs the
 * result of the one before, and the first that fails ends the run. Leaving the question is
 * reported through both the RunContext and the command, so that the run can end quietly.
 */
#include "cmd/plugin/vm/machine_picker.h"

#include <fmt/format.h>

#include <algorithm>

#include "cmd/plugin/vm/web_console_run.h"
#include "platform/term/ask.h"
#include "platform/text/quote.h"
#include "runtime/component/prompt.h"
#include "runtime/log/log.h"

namespace orx::vm {

namespace {

std::string PowerStateNote(const MachineSummary& machine) {
  if (machine.powered_off) return machine.power_state + " (no console until powered on)";
  return machine.power_state;
}

// The -n advice is given in kubectl mode alone; otherwise the user is told how to change the
// kubeconfig's own namespace.
std::string EmptyNamespaceHint(const RunContext& ctx) {
  if (ctx.kubectl_mode) return "Name the namespace of the machine with -n NAMESPACE";
  return "The namespace is that of the kubeconfig's current context; "
         "kubectl config set-context --current --namespace=NAMESPACE changes it";
}

}  // namespace

bool PickerApplies(const RunContext& ctx) {
  return ctx.process.in.terminal && ctx.process.err.terminal && ctx.output.empty();
}

// Options and Descriptions are parallel lists, so each pass of the loop must add to both. The
// result has three forms: a name, an empty optional when the user left, or the prompt's error.
errors::Result<std::optional<std::string>> ChooseMachine(const boundary::Process& process,
                                                         const std::vector<MachineSummary>& machines,
                                                         const std::string& namespace_name) {
  component::PromptSpec question{.Message = "Choose a virtual machine in namespace " + text::Printable(namespace_name)};
  for (const auto& machine : machines) {
    question.Options.push_back(machine.name);
    question.Descriptions.push_back(PowerStateNote(machine));
  }
  auto usable = std::find_if(machines.begin(), machines.end(), [](const auto& m) { return !m.powered_off; });
  // Set by name, not by position. With no usable machine it is skipped, and the powered-off ones
  // are still listed.
  if (usable != machines.end()) question.Default = usable->name;
  std::string answer;
  auto asked =
      component::Prompt(question, &answer, component::WithStdio({process.in.fd, process.out.fd, process.err.fd}));
  if (!asked) {
    const auto& message = asked.error().message();
    if (message == term::kInterrupt || message == term::kEndOfInput) return std::nullopt;
    return errors::Fail(asked.error());
  }
  return answer;
}

errors::Status RunWithChosenMachine(RunContext& ctx, cli::Command& cmd, const errors::Error& no_name) {
  auto ns = ctx.loader().Namespace();
  if (!ns) {
    log::V(4)->Error(ns.error(), "No namespace to list the VMs of");
    // The reason goes to the log only; the user sees the error for the missing name, which they
    // can act on by giving one.
    return errors::Fail(no_name);
  }
  auto machines = ListMachines(
      ctx.loader(), {.namespace_name = *ns, .name = "", .max_items = 0, .time_limit = ctx.limits.completion});
  if (!machines) {
    log::V(4)->Error(machines.error(), "Failed to list the VMs to choose from");
    return errors::Fail(no_name);
  }
  // Must come before the question, which needs at least one option.
  if (machines->empty()) {
    return errors::Fail(
        errors::Error(fmt::format("no virtual machines to choose from in namespace {}", text::Quote(*ns)))
            .WithHint(EmptyNamespaceHint(ctx)));
  }
  auto chosen = ChooseMachine(ctx.process, *machines, *ns);
  if (!chosen) return errors::Fail(chosen.error());
  // Checked after the error case above, because *chosen may be read only when the prompt
  // succeeded.
  if (!*chosen) {
    // Left on purpose: nothing was sent, and there is nothing to explain.
    ctx.left_question = true;
    cmd.silence_errors = true;
    return errors::Fail("the machine was not chosen");
  }
  // The chosen name is passed as the sole argument, just as if it had been typed, and the status
  // of that run becomes the status of this one.
  return RunWebConsole(ctx, {**chosen});
}

}  // namespace orx::vm
