#include "platform/term/screen.h"

#include <string_view>

#include "platform/term/terminal.h"
#include "platform/text/unicode.h"

namespace orx::term {

namespace {

std::size_t Rows(std::size_t width, std::size_t columns) { return width == 0 ? 1 : (width + columns - 1) / columns; }

void AppendMove(std::string* out, std::size_t n, char direction) {
  if (n > 0) *out += "\x1b[" + std::to_string(n) + direction;
}

}  // namespace

void Screen::Draw(const std::vector<std::string>& lines, std::optional<std::size_t> cursor) {
  const std::size_t columns = static_cast<std::size_t>(Columns(fd_));
  std::string out;
  AppendMove(&out, cursor_row_, 'A');
  out += "\r\x1b[J";

  std::size_t rows_before_last = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    if (i + 1 < lines.size()) {
      out += '\n';
      rows_before_last += Rows(text::DisplayWidth(lines[i]), columns);
    }
  }

  // A line that exactly fills its last row leaves the cursor on that row (the terminal wraps
  // only when the next character arrives), so the end row is that of the last character.
  const std::size_t end = lines.empty() ? 0 : text::DisplayWidth(lines.back());
  const std::size_t end_row = rows_before_last + (end == 0 ? 0 : (end - 1) / columns);
  const std::size_t column = cursor.value_or(end) < end ? *cursor : end;
  const std::size_t target_row = rows_before_last + column / columns;
  if (target_row > end_row) {
    out += '\n';
  } else if (column != end) {
    AppendMove(&out, end_row - target_row, 'A');
    out += '\r';
    AppendMove(&out, column % columns, 'C');
  }
  cursor_row_ = target_row;
  WriteAll(fd_, out);
}

void Screen::Finish(const std::vector<std::string>& lines) {
  Draw(lines);
  // The cursor sits at the end of the last line, or already on a fresh row when that line
  // filled its row exactly.
  const std::size_t columns = static_cast<std::size_t>(Columns(fd_));
  const std::size_t end = lines.empty() ? 0 : text::DisplayWidth(lines.back());
  if (end == 0 || end % columns != 0) WriteAll(fd_, "\n");
  cursor_row_ = 0;
}

}  // namespace orx::term
