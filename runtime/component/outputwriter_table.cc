/*
 * Turns header titles and rows of text into one string holding an aligned table. LayoutTable works
 * in two passes: it first wraps every kept cell through WrapCell and records the widest line of
 * each column, and only then writes, since padding the first line may depend on the last row.
 * AppendLine writes one output line across all cells of a row. Widths are counted in display
 * columns, not bytes, in both passes.
 */
#include "runtime/component/outputwriter_table.h"

#include <algorithm>

#include "platform/text/unicode.h"

namespace orx::component {

namespace {

// Empty parts are kept: "a\n" split at the line feed gives "a" and "", and an empty text gives one
// empty part. The views point into s, which must outlive them.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t end = s.find(sep, start);
    if (end == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, end - start));
    start = end + 1;
  }
}

using CellLines = std::vector<std::string>;

void AppendLine(std::string& out, const std::vector<const CellLines*>& cells, std::size_t line,
                const std::vector<std::size_t>& widths) {
  out += "  ";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += "  ";
    const std::string* text = line < cells[i]->size() ? &(*cells[i])[line] : nullptr;
    std::size_t used = 0;
    if (text != nullptr) {
      out += *text;
      used = text::DisplayWidth(*text);
    }
    // A cell with fewer lines than its neighbours is filled with blanks, so the columns to its
    // right stay aligned.
    if (used < widths[i]) out.append(widths[i] - used, ' ');
  }
  out += "  \n";
}

}  // namespace

std::vector<std::string> WrapCell(std::string_view cell, std::size_t max_width) {
  std::vector<std::string_view> pieces = Split(cell, '\n');
  std::size_t limit = 0;
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    limit = std::max(limit, text::DisplayWidth(pieces[i]));
    if (i > 0) joined += ' ';
    joined += pieces[i];
  }
  limit = std::min(limit, max_width);
  // "ab\nabcd" has limit 4 but joins to "ab abcd" of width 7, so it goes on to be wrapped. A cell
  // that fits returns here with its runs of blanks intact; wrapping below collapses them.
  if (text::DisplayWidth(joined) <= limit) return {joined};

  std::vector<std::string> lines;
  std::string current;
  std::size_t current_width = 0;
  for (std::string_view word : Split(joined, ' ')) {
    if (word.empty()) continue;
    std::size_t width = text::DisplayWidth(word);
    if (!current.empty() && current_width + 1 + width <= limit) {
      current += ' ';
      current += word;
      current_width += 1 + width;
      continue;
    }
    if (!current.empty()) lines.push_back(std::move(current));
    current = std::string(word);
    current_width = width;
  }
  // Runs even when no word was found, so a cell always has at least one line.
  lines.push_back(std::move(current));
  return lines;
}

std::string LayoutTable(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows) {
  if (headers.empty()) return "";
  std::vector<std::size_t> widths(headers.size(), 0);
  auto measure = [&](const std::vector<std::string>& cells) {
    std::vector<CellLines> laid_out;
    // Cells beyond the last header are dropped, which also keeps widths[i] in range.
    for (std::size_t i = 0; i < cells.size() && i < headers.size(); ++i) {
      laid_out.push_back(WrapCell(cells[i]));
      for (const auto& line : laid_out.back()) widths[i] = std::max(widths[i], text::DisplayWidth(line));
    }
    return laid_out;
  };
  std::vector<std::vector<CellLines>> laid_out_rows;
  laid_out_rows.push_back(measure(headers));
  for (const auto& row : rows) laid_out_rows.push_back(measure(row));

  std::string out;
  for (const auto& row : laid_out_rows) {
    if (row.empty()) {
      out += "    \n";  // a row without values still takes its line
      continue;
    }
    std::size_t height = 0;
    std::vector<const CellLines*> cells;
    for (const auto& cell : row) {
      height = std::max(height, cell.size());
      // These pointers stay valid because laid_out_rows no longer changes at this point.
      cells.push_back(&cell);
    }
    for (std::size_t line = 0; line < height; ++line) AppendLine(out, cells, line, widths);
  }
  return out;
}

}  // namespace orx::component
