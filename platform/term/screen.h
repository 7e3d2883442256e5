// Redraws a question in place: each frame replaces the previous one, however many terminal
// rows its lines wrapped onto.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orx::term {

class Screen {
 public:
  explicit Screen(int fd) : fd_(fd) {}

  // Replaces the previous frame with `lines`. The cursor ends on the last line, `cursor`
  // display columns into it, or at its end when none is given.
  void Draw(const std::vector<std::string>& lines, std::optional<std::size_t> cursor = {});
  // Draws the final frame and leaves the cursor on the line below it; later output starts
  // there and the next Draw starts a new frame.
  void Finish(const std::vector<std::string>& lines);

 private:
  int fd_;
  std::size_t cursor_row_ = 0;  // rows from the top of the current frame down to the cursor
};

}  // namespace orx::term
