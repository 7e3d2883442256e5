// Pipes in place of a terminal: answers go in through one, the question is drawn into another.
#pragma once

#include <string>
#include <string_view>

namespace orx::testing {

// What can be read from fd now: up to its end, or until a non-blocking descriptor runs dry.
std::string ReadAvailable(int fd);

class PipeStreams {
 public:
  PipeStreams();
  ~PipeStreams();
  PipeStreams(const PipeStreams&) = delete;
  PipeStreams& operator=(const PipeStreams&) = delete;

  int in() const { return in_[0]; }
  int out() const { return out_[1]; }

  void Feed(std::string_view input);
  // Closes the writing side, so that reading past what was fed meets the end of the input.
  void EndInput();
  // What was drawn since the last call.
  std::string Shown();

 private:
  int in_[2] = {-1, -1};
  int out_[2] = {-1, -1};
};

}  // namespace orx::testing
