// The interactive prompt facility: asks one question on a terminal, repeats it until every
// validator accepts the answer, and returns the answer.
//
// On a terminal the input is read key by key in raw mode (line editing, arrow-key selection,
// hidden input, the help key); anywhere else one line is read per question, so a script that
// pipes answers in gets one answer per line and an error at the end of its input instead of a
// hang. The terminal's mode is restored on every way out, signals that end the process included.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/error.h"
#include "platform/term/question.h"

namespace orx::term {

// A mark drawn by the facility: its text and a colour format (see style.h).
struct Icon {
  std::string text;
  std::string format;
};

struct IconSet {
  Icon help_input;  // its text is the key that reveals the help, shown in the hint
  Icon error;
  Icon help;
  Icon question;
  Icon marked_option;
  Icon unmarked_option;
  Icon focused_option;
};

IconSet DefaultIcons();

// File descriptors the question reads keys from and draws on. The question is drawn on `out`;
// when `out` is not a terminal but `err` is, it is drawn on `err`, so that redirecting the
// results to a file neither hides the question nor fills the file with escape sequences. None
// until given (WithStreams): a question asked without them fails rather than reach for the
// process's own.
struct Stdio {
  int in = -1;
  int out = -1;
  int err = -1;
};

struct AskOptions {
  Stdio stdio;
  IconSet icons = DefaultIcons();
  std::vector<Validator> validators;
};

using AskOpt = std::function<errors::Status(AskOptions*)>;

AskOpt WithStreams(Stdio stdio);
AskOpt WithIconSet(std::function<void(IconSet*)> edit);
// Validators run in the order added; the first rejection is shown and the question repeats.
AskOpt AddValidator(Validator validator);

// Error messages of the facility, for callers that tell them apart.
inline constexpr std::string_view kInterrupt = "interrupt";      // Ctrl-C
inline constexpr std::string_view kEndOfInput = "end of input";  // Ctrl-D, closed input

// Options apply in order; the first that fails ends Ask with its error before anything is
// drawn. A Select whose default is not one of its options, or that has no options, fails too.
errors::Result<Answer> Ask(const Question& question, const std::vector<AskOpt>& opts = {});

}  // namespace orx::term
