#include "cmd/plugin/vm/web_console_cmd.h"

#include "cmd/plugin/vm/console_result.h"
#include "cmd/plugin/vm/failure_hint.h"
#include "cmd/plugin/vm/machine_picker.h"
#include "cmd/plugin/vm/timeout_flag.h"
#include "cmd/plugin/vm/vm_completion.h"
#include "cmd/plugin/vm/web_console_run.h"
#include "runtime/plugin/invocation_context.h"
#include "runtime/plugin/lint/lint.h"

namespace orx::vm {

namespace {

// kubectl's way: each example under a comment that says what it does.
constexpr const char* kKubectlExamples =
    "# A one-time console URL of web-1 in namespace prod, and when it expires\n"
    "  kubectl vm web-console web-1 -n prod\n"
    "\n"
    "  # The same through another kubeconfig context\n"
    "  kubectl vm web-console web-1 --context staging\n"
    "\n"
    "  # The URL alone, for a script: nothing else is printed on success\n"
    "  url=$(kubectl vm web-console web-1 -o url)\n"
    "\n"
    "  # Also open the URL in the web browser\n"
    "  kubectl vm web-console web-1 --open\n"
    "\n"
    "  # URL, expiry, machine and console request as JSON\n"
    "  kubectl vm web-console web-1 -o json";

// At least one name, or the framework's error with the usage line that names one.
errors::Status NameGiven(const RunContext& ctx, cli::Command& cmd, const cli::Args& args) {
  auto ok = cli::MinimumNArgs(1)(cmd, args);
  if (!ok) return errors::Fail(ok.error().WithHint(MissingNameHint(ctx.process)));
  return ok;
}

}  // namespace

cli::CommandPtr NewWebConsoleCmd(RunContext& ctx) {
  // As kubectl's plugin, the usage line names the argument, as kubectl's own commands do.
  auto cmd = cli::Command::New(ctx.kubectl_mode ? "web-console NAME" : "web-console");
  cmd->short_help = "Access a VM's web console.";
  cmd->long_help = "Request a URL which can be opened in a web browser to access a VM's web console.";
  cmd->example = ctx.kubectl_mode ? kKubectlExamples : plugin::HostToolName(ctx.process) + " vm web-console <VM_NAME>";
  cmd->args = [&ctx](cli::Command& c, const cli::Args& args) {
    // On a terminal a missing name is asked for instead; the run reports this same error when
    // there is nothing to ask with.
    if (args.empty() && PickerApplies(ctx)) return errors::Status();
    return NameGiven(ctx, c, args);
  };
  // A failing run explains itself; the usage text would bury the reason.
  cmd->silence_usage = true;
  cmd->run = [&ctx](cli::Command& c, const cli::Args& args) {
    if (args.empty()) return RunWithChosenMachine(ctx, c, NameGiven(ctx, c, args).error());
    return RunWebConsole(ctx, args);
  };
  cmd->valid_args_function = [&ctx](cli::Command&, const cli::Args& args, const std::string& to_complete) {
    return CompleteVMNames(ctx.loader(), ctx.limits.completion, args, to_complete);
  };
  cmd->Flags().BoolVar(&ctx.short_output, "short", "", false, "Output the result in a shorter message");
  auto& open = cmd->Flags().BoolVar(&ctx.open_url, "open", "", false,
                                    "Open the URL in the web browser ($BROWSER, else xdg-open)");
  // The lint's findings for this plugin are a fixed list that scripts compare; a later flag stays out.
  open.annotations[plugin::lint::kNoLintAnnotation] = {"true"};
  AddOutputFlag(cmd->Flags(), ctx);
  AddTimeoutFlag(cmd->Flags(), ctx);
  return cmd;
}

}  // namespace orx::vm
