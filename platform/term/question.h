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

// One of several options, picked with the arrow keys; the default is focused first.
struct Select {
  std::string message{};
  std::vector<std::string> options{};
  std::string default_value{};
  std::string help{};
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
