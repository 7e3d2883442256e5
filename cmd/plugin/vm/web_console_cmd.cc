#include "cmd/plugin/vm/web_console_cmd.h"

#include "cmd/plugin/vm/completion.h"
#include "cmd/plugin/vm/console_url.h"
#include "cmd/plugin/vm/failure_hint.h"
#include "cmd/plugin/vm/machine_list.h"
#include "cmd/plugin/vm/web_console.h"
#include "platform/text/duration.h"
#include "platform/text/words.h"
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

// The lint's findings for this plugin are a fixed list that scripts compare; a later flag stays out.
void LeaveOutOfLint(cli::Flag& flag) { flag.annotations[plugin::lint::kNoLintAnnotation] = {"true"}; }

// Refuses an unknown format while the flags are parsed, before anything reaches the cluster.
class OutputFormatValue : public cli::FlagValue {
 public:
  OutputFormatValue(std::string* target, std::vector<std::string> formats)
      : target_(target), formats_(std::move(formats)) {}
  std::string Type() const override { return "string"; }
  std::string String() const override { return *target_; }
  errors::Status Set(const std::string& text) override {
    for (const auto& format : formats_) {
      if (text == format) {
        *target_ = text;
        return {};
      }
    }
    return errors::Fail("must be one of " + text::Join(formats_, ", "));
  }

 private:
  std::string* target_;
  std::vector<std::string> formats_;
};

// -o/--output, storing into ctx.output; any value but those of ResultFormats is refused while
// the flags are parsed.
void AddOutputFlag(cli::FlagSet& flags, RunContext& ctx) {
  auto flag = std::make_shared<cli::Flag>();
  flag->name = "output";
  flag->shorthand = "o";
  const std::vector<std::string> formats = ResultFormats(ctx.kubectl_mode);
  flag->usage = ctx.kubectl_mode
                    ? "Print only the result, for scripts: url, json, yaml or name (of the console request)"
                    : "Print only the result, for scripts: url, json or yaml";
  flag->value = std::make_shared<OutputFormatValue>(&ctx.output, formats);
  LeaveOutOfLint(*flag);
  flag->complete_value = [formats](const std::string&) { return formats; };
  flags.AddFlag(std::move(flag));
}

constexpr std::chrono::hours kLongestWait{24 * 365};

class WaitDurationValue : public cli::FlagValue {
 public:
  explicit WaitDurationValue(std::chrono::milliseconds* target) : target_(target) {}
  std::string Type() const override { return "duration"; }
  std::string String() const override { return text::FormatDuration(*target_); }
  errors::Status Set(const std::string& text) override {
    auto parsed = text::ParseDuration(text);
    if (!parsed) return errors::Fail("not a duration such as 90s, 2m or 1m30s");
    if (parsed->count() <= 0) return errors::Fail("the wait must be longer than 0s");
    // A deadline that far off would overflow the clock; nobody waits a year at a prompt.
    if (*parsed > kLongestWait) return errors::Fail("the wait may be at most " + text::FormatDuration(kLongestWait));
    // A wait below a millisecond still is one.
    *target_ = std::chrono::ceil<std::chrono::milliseconds>(*parsed);
    return {};
  }

 private:
  std::chrono::milliseconds* target_;
};

// --timeout: how long web-console waits for the cluster's answer, in kubectl's duration syntax
// ("90s", "2m", "1m30s"), storing into ctx.limits.watch; a duration that does not parse, or one
// of zero or less, is refused while the flags are parsed.
void AddTimeoutFlag(cli::FlagSet& flags, RunContext& ctx) {
  auto flag = std::make_shared<cli::Flag>();
  flag->name = "timeout";
  flag->usage = "How long to wait for the cluster to hand out the console URL";
  flag->value = std::make_shared<WaitDurationValue>(&ctx.limits.watch);
  flag->default_value = flag->value->String();
  LeaveOutOfLint(*flag);
  flags.AddFlag(std::move(flag));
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
  cmd->run = [&ctx](cli::Command& c, const cli::Args& args) -> errors::Status {
    if (!args.empty()) return RunWebConsole(ctx, args);
    auto chosen = PickMachine(ctx, c, NameGiven(ctx, c, args).error());
    if (!chosen) return errors::Fail(chosen.error());
    return RunWebConsole(ctx, {*chosen});
  };
  cmd->valid_args_function = [&ctx](cli::Command&, const cli::Args& args, const std::string& to_complete) {
    return CompleteVMNames(ctx.loader(), ctx.limits.completion, args, to_complete);
  };
  cmd->Flags().BoolVar(&ctx.short_output, "short", "", false, "Output the result in a shorter message");
  auto& open = cmd->Flags().BoolVar(&ctx.open_url, "open", "", false,
                                    "Open the URL in the web browser ($BROWSER, else xdg-open)");
  LeaveOutOfLint(open);
  AddOutputFlag(cmd->Flags(), ctx);
  AddTimeoutFlag(cmd->Flags(), ctx);
  return cmd;
}

}  // namespace orx::vm
