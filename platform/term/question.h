// The kinds of question the prompt facility asks, their answers and the validators that judge
// an answer before it is accepted.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/errors/error.h"

namespace orx::term {

// One line of text; Enter on an empty line takes the default.
struct Input {
  std::string message{};
  std::string default_value{};
  std::string help{};
};

// One line of text that is never shown.
struct Password {
  std::string message{};
  std::string help{};
};

// One of several options, picked with the arrow keys; the default is focused first. On a
// terminal, typing narrows the list to the options that contain the typed text (in any letter
// case), and Escape leaves the question as Ctrl-C does.
struct Select {
  std::string message{};
  std::vector<std::string> options{};
  std::string default_value{};
  std::string help{};
  // Shown beside the option of the same index, in a column of their own; they are neither
  // matched by the typed text nor part of the answer. Empty, or one per option.
  std::vector<std::string> descriptions{};
};

using Question = std::variant<Input, Password, Select>;

// The answer to a Select.
struct Choice {
  std::size_t index = 0;
  std::string value;
  friend bool operator==(const Choice&, const Choice&) = default;
};

// Input and Password answer text; Select answers a Choice.
using Answer = std::variant<std::string, Choice>;

// Accepts an answer (an empty Status) or rejects it with the message shown to the user.
using Validator = std::function<errors::Status(const Answer&)>;

inline constexpr std::string_view kValueRequired = "Value is required";

// Rejects an empty text with "Value is required"; every Choice names an option and passes.
errors::Status RequiredValue(const Answer& answer);

// The answer as text: the text itself, or the chosen option's value.
std::string AnswerText(const Answer& answer);

}  // namespace orx::term
