// The two ways of putting a question to the user; Ask drives either through its validation
// loop.
#pragma once

#include <memory>
#include <string>

#include "platform/errors/error.h"
#include "platform/term/ask.h"

namespace orx::term {

class Asker {
 public:
  virtual ~Asker() = default;
  // Reads one candidate answer. `rejection` is the message that rejected the previous one,
  // empty the first time.
  virtual errors::Result<Answer> Collect(const std::string& rejection) = 0;
  // Shows that the answer was accepted.
  virtual void Accept(const Answer& answer) = 0;
};

// Key by key on a terminal in raw mode; the caller holds the raw mode.
std::unique_ptr<Asker> NewKeyAsker(const Question& question, const AskOptions& options, int display_fd);
// One line per answer, for input that is not a terminal (or a terminal that cannot draw).
std::unique_ptr<Asker> NewLineAsker(const Question& question, const AskOptions& options, int display_fd);

}  // namespace orx::term
