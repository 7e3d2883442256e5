// Lays out a borderless table: left-aligned cells, two blanks between columns and at both ends,
// cells wrapped at blanks to at most 80 display columns.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orx::component {

inline constexpr std::size_t kMaxCellWidth = 80;

// The lines of one cell: its pieces between line feeds joined with blanks, then wrapped at
// blanks to the width of the widest piece, at most `max_width` display columns. A word wider
// than that stays whole on a line of its own.
std::vector<std::string> WrapCell(std::string_view cell, std::size_t max_width = kMaxCellWidth);

// The header line (titles as given) and one or more lines per row. A row with fewer cells than
// columns ends after its last cell.
std::string LayoutTable(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows);

}  // namespace orx::component
