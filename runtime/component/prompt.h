// Asking the user one question through the prompt facility, with the runtime's icons, streams
// and validators.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/errors/error.h"
#include "platform/term/ask.h"
#include "runtime/component/validators.h"

namespace orx::component {

// One question. Sensitive wins over Options: a sensitive question is always hidden input.
struct PromptSpec {
  std::string Message{};
  std::vector<std::string> Options{};  // the choices of a selection; empty for other questions
  std::string Default{};
  bool Sensitive = false;
  std::string Help{};
  // Shown beside the option of the same index of a selection, not part of the answer; empty,
  // or one per option.
  std::vector<std::string> Descriptions{};
};

struct PromptOptions {
  term::Stdio Stdio{0, 1, 2};  // the process's standard streams
  term::IconSet Icons{};       // the help-input icon is left to the facility
  std::vector<Validator> Validators{};
};

using PromptOpt = std::function<errors::Status(PromptOptions*)>;

// Appends a validator; validators run in the order added and never make the option fail.
PromptOpt WithValidator(Validator validator);
// Reads and draws on other file descriptors than the process's standard streams.
PromptOpt WithStdio(term::Stdio stdio);

// Applies the options in order (the first that fails ends Prompt with its error, and nothing is
// asked), asks the question until every validator passes and stores the answer (a selection's
// chosen option) in *answer. The facility's errors come back unchanged: "interrupt" for
// Ctrl-C, "end of input" when the input ends first.
errors::Status Prompt(const PromptSpec& question, std::string* answer, const std::vector<PromptOpt>& opts);

template <class... Opts>
requires(std::is_constructible_v<PromptOpt, Opts&&>&&...) errors::Status
    Prompt(const PromptSpec& question, std::string* answer, Opts&&... opts) {
  return Prompt(question, answer, std::vector<PromptOpt>{PromptOpt(std::forward<Opts>(opts))...});
}

// Whether a reply to a yes/no question counts as yes ("y" or "Y").
bool IsOkResponse(std::string_view reply);

// How Prompt builds its question and its settings.
term::Question translatePromptConfig(const PromptSpec& question);
PromptOptions defaultPromptOptions();
std::vector<term::AskOpt> translatePromptOpts(const PromptOptions& options);

}  // namespace orx::component
