/*
 * Turns a question and its options into one accepted answer. Ask applies the options to a fresh
 * AskOptions, checks the question, and picks a key-by-key or a line asker by testing the
 * descriptors for terminals. The asker then collects candidates in a loop: the message of the
 * first validator to reject one is handed to the next Collect, and an error from Collect ends the
 * loop.
 */
#include "platform/term/ask.h"

#include <algorithm>

#include "platform/boundary/standard_streams.h"
#include "platform/term/asker.h"
#include "platform/term/terminal.h"

namespace orx::term {

IconSet DefaultIcons() {
  return IconSet{
      .help_input = {"?", "blue"},
      .error = {"X", "red"},
      .help = {"i", "cyan"},
      .question = {"?", "green+hb"},
      .marked_option = {"[x]", "green"},
      .unmarked_option = {"[ ]", "default"},
      .focused_option = {">", "cyan+b"},
  };
}

AskOpt WithStreams(Stdio stdio) {
  return [stdio](AskOptions* o) -> errors::Status {
    o->stdio = stdio;
    return {};
  };
}

// Edits the icons in place, so a second WithIconSet starts from what the first one left; an empty
// function changes nothing.
AskOpt WithIconSet(std::function<void(IconSet*)> edit) {
  return [edit = std::move(edit)](AskOptions* o) -> errors::Status {
    if (edit) edit(&o->icons);
    return {};
  };
}

AskOpt AddValidator(Validator validator) {
  return [validator = std::move(validator)](AskOptions* o) -> errors::Status {
    // Checked when Ask applies the option, not when it is built, so the failure comes back as
    // Ask's error.
    if (!validator) return errors::Fail("a validator must not be empty");
    o->validators.push_back(validator);
    return {};
  };
}

namespace {

errors::Status CheckQuestion(const Question& question) {
  const auto* select = std::get_if<Select>(&question);
  if (select == nullptr) return {};
  if (select->options.empty()) return errors::Fail("a selection needs at least one option");
  if (!select->descriptions.empty() && select->descriptions.size() != select->options.size()) {
    return errors::Fail("a selection needs one description per option, or none");
  }
  // An empty default means no default and is not looked up.
  if (!select->default_value.empty() &&
      std::find(select->options.begin(), select->options.end(), select->default_value) == select->options.end()) {
    return errors::Fail("default value \"" + select->default_value + "\" is not one of the options");
  }
  return {};
}

int DisplayFd(const Stdio& stdio) {
  if (!IsTerminal(stdio.out) && IsTerminal(stdio.err)) return stdio.err;
  return stdio.out;
}

errors::Status Validate(const std::vector<Validator>& validators, const Answer& answer) {
  for (const auto& validate : validators) {
    if (auto status = validate(answer); !status) return status;
  }
  return {};
}

}  // namespace

errors::Result<Answer> Ask(const Question& question, const std::vector<AskOpt>& opts) {
  AskOptions options;
  for (const auto& opt : opts) {
    if (auto status = opt(&options); !status) return errors::Fail(status.error());
  }
  if (auto status = CheckQuestion(question); !status) return errors::Fail(status.error());

  // Text the program wrote through buffered streams must appear before the question does.
  boundary::FlushStandardStreams();
  const int display = DisplayFd(options.stdio);
  // Declared before the asker so that it is destroyed after it: the key asker's destructor still
  // writes to the display while raw mode is held.
  std::unique_ptr<RawMode> raw;
  std::unique_ptr<Asker> asker;
  // Raw mode needs both ends: with keys from a terminal but output to a pipe, the line asker is
  // used.
  if (IsTerminal(options.stdio.in) && IsTerminal(display)) {
    auto mode = RawMode::Enter(options.stdio.in, display);
    if (!mode) return errors::Fail(mode.error());
    raw = std::move(*mode);
    asker = NewKeyAsker(question, options, display);
  } else {
    asker = NewLineAsker(question, options, display);
  }

  std::string rejection;
  for (;;) {
    auto answer = asker->Collect(rejection);
    if (!answer) return answer;
    auto status = Validate(options.validators, *answer);
    if (status) {
      asker->Accept(*answer);
      return answer;
    }
    // A validator that rejects without a message still needs to say something.
    rejection = status.error().message().empty() ? "invalid value" : status.error().message();
  }
}

}  // namespace orx::term
