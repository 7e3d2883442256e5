/*
 * Asks the user one question through the terminal library and returns the answer as text. Prompt
 * starts from defaultPromptOptions, lets each option change that one PromptOptions in turn,
 * translates question and settings into the library's types and calls term::Ask. Options are
 * closures that take effect only when Prompt runs them.
 */
#include "runtime/component/prompt.h"

namespace orx::component {

bool IsOkResponse(std::string_view reply) { return reply == "y" || reply == "Y"; }

PromptOpt WithValidator(Validator validator) {
  return [validator = std::move(validator)](PromptOptions* options) -> errors::Status {
    // Adds a copy, so the same option can be used for several prompts.
    options->Validators.push_back(validator);
    return {};
  };
}

PromptOpt WithStdio(term::Stdio stdio) {
  return [stdio](PromptOptions* options) -> errors::Status {
    options->Stdio = stdio;
    return {};
  };
}

// The order of the tests decides: a sensitive question drops its choices and its default, so
// neither is handed on to be shown.
term::Question translatePromptConfig(const PromptSpec& question) {
  if (question.Sensitive) return term::Password{question.Message, question.Help};
  if (!question.Options.empty()) {
    return term::Select{question.Message, question.Options, question.Default, question.Help, question.Descriptions};
  }
  return term::Input{question.Message, question.Default, question.Help};
}

PromptOptions defaultPromptOptions() {
  PromptOptions options;
  options.Stdio = term::Stdio{0, 1, 2};
  options.Icons.error = {"X", "red"};
  options.Icons.help = {"?", "cyan"};
  options.Icons.question = {"?", "cyan+b"};
  options.Icons.marked_option = {"[x]", "green"};
  options.Icons.unmarked_option = {"[ ]", "default+hb"};
  options.Icons.focused_option = {">", "cyan+b"};
  return options;
}

std::vector<term::AskOpt> translatePromptOpts(const PromptOptions& options) {
  std::vector<term::AskOpt> opts;
  opts.push_back(term::WithStreams(options.Stdio));
  // The icons are captured by value, so the closure does not depend on the lifetime of options.
  // Icons not assigned here keep the library's setting.
  opts.push_back(term::WithIconSet([icons = options.Icons](term::IconSet* set) {
    set->error = icons.error;
    set->help = icons.help;
    set->question = icons.question;
    set->marked_option = icons.marked_option;
    set->unmarked_option = icons.unmarked_option;
    set->focused_option = icons.focused_option;
  }));
  for (const auto& validator : options.Validators) opts.push_back(term::AddValidator(validator));
  return opts;
}

errors::Status Prompt(const PromptSpec& question, std::string* answer, const std::vector<PromptOpt>& opts) {
  PromptOptions options = defaultPromptOptions();
  for (const auto& opt : opts) {
    // Calling an empty std::function would throw, so an empty option is skipped.
    if (!opt) continue;
    if (auto status = opt(&options); !status) return status;
  }
  auto reply = term::Ask(translatePromptConfig(question), translatePromptOpts(options));
  if (!reply) return errors::Fail(reply.error());
  // With a null answer the question is still asked and the reply dropped. After a failure *answer
  // keeps its old value.
  if (answer != nullptr) *answer = term::AnswerText(*reply);
  return {};
}

}  // namespace orx::component
