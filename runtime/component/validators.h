// Validators for Prompt: each accepts an answer (an empty Status) or rejects it with the
// message the question shows before it is asked again.
#pragma once

#include <functional>

#include "platform/errors/error.h"
#include "platform/term/question.h"

namespace orx::component {

// Text for text and hidden questions, a term::Choice for selections.
using Answer = term::Answer;
using Validator = std::function<errors::Status(const Answer&)>;

// The prompt facility's required-value check: an empty text is rejected with
// "Value is required".
errors::Status Required(const Answer& answer);

// A text made only of white space, the empty text included, is rejected with
// "value contains only spaces"; any other answer, text or not, is accepted.
errors::Status NoOnlySpaces(const Answer& answer);

}  // namespace orx::component
