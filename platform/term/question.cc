/*
 * Handles an Answer by the variant alternative it holds, so RequiredValue passes a Choice even if
 * its value is empty.
 */
#include "platform/term/question.h"

namespace orx::term {

errors::Status RequiredValue(const Answer& answer) {
  if (const auto* text = std::get_if<std::string>(&answer); text != nullptr && text->empty()) {
    return errors::Fail(std::string(kValueRequired));
  }
  return {};
}

std::string AnswerText(const Answer& answer) {
  if (const auto* choice = std::get_if<Choice>(&answer)) return choice->value;
  return std::get<std::string>(answer);
}

}  // namespace orx::term
