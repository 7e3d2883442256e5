/*
 * Pins down the text tables from the smallest step upwards: header spelling, wrapping of one cell,
 * layout of rows, and finally a table written through the output writer. Widths are counted in
 * display columns throughout, so the expected strings spell out each blank of padding.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "runtime/component/outputwriter.h"
#include "runtime/component/outputwriter_table.h"
#include "runtime/component/outputwriter_text.h"

namespace orx::component {
namespace {

// A dot survives only where its neighbours are digits or blanks, so "v1.2" and "1. 2" keep theirs
// while "v1.x" and "a." lose it. A name with nothing left gives one blank, not an empty header.
TEST(TableTest, TitleHeaders) {
  const struct {
    const char* name;
    const char* want;
  } cases[] = {
      {"last_update", "LAST UPDATE"},
      {"Last Update", "LAST UPDATE"},
      {"status.phase", "STATUS PHASE"},
      {"v1.2", "V1.2"},
      {"v1.x", "V1 X"},
      {".5", ".5"},
      {"a.", "A"},
      {"_x_", "X"},
      {"", " "},
      {"___", " "},
      {"1. 2", "1. 2"},
      {"naïve_name", "NAÏVE NAME"},
  };
  for (const auto& c : cases) EXPECT_EQ(TitleHeader(c.name), c.want) << c.name;
  EXPECT_EQ(NormalizeKey("Naïve NAME"), "naïve_name");
}

// In the long case eight words of nine letters and seven blanks make 79 columns, and a ninth word
// would make 89. The second line therefore starts at offset 80, past the blank at which the text
// was broken.
TEST(TableTest, CellWrapping) {
  const std::string word9 = "abcdefghi";
  std::string long_text;
  for (int i = 0; i < 10; ++i) long_text += (i ? " " : "") + word9;  // 99 columns
  const struct {
    const char* name;
    std::string cell;
    std::vector<std::string> want;
  } cases[] = {
      {"short stays", "vm web-console", {"vm web-console"}},
      {"blanks kept when it fits", "a  b", {"a  b"}},
      {"empty", "", {""}},
      {"line feeds wrap to the widest piece", "first line\nsecond\nthird one", {"first line", "second", "third one"}},
      {"a narrow piece narrows the whole cell", "a b c\nd", {"a b c", "d"}},
      {"trailing line feed", "abc\n", {"abc"}},
      {"line feeds with room to join", "aaaa bb\ncc dd", {"aaaa bb", "cc dd"}},
      {"over 80 columns wraps at blanks", long_text, {long_text.substr(0, 79), long_text.substr(80)}},
      {"a word wider than 80 stays whole", std::string(90, 'x') + " y", {std::string(90, 'x'), "y"}},
  };
  for (const auto& c : cases) EXPECT_EQ(WrapCell(c.cell), c.want) << c.name;
}

TEST(TableTest, LayoutPadsByDisplayWidthAndStacksWrappedLines) {
  // The escape sequences take no columns: "red" counts as 3 and gets one blank of padding to match
  // the 4 columns of the two wide characters.
  const std::string red = "\x1b[31mred\x1b[0m";
  EXPECT_EQ(LayoutTable({"NAME", "X"}, {{"日本", "1"}, {red, "2"}, {"ab", "3"}}),
            "  NAME  X  \n"
            "  日本  1  \n"
            "  " +
                red +
                "   2  \n"
                "  ab    3  \n");
  // The second line of the wrapped cell leaves its neighbours' columns blank.
  EXPECT_EQ(LayoutTable({"A", "B", "C"}, {{"1", "two\nlines", "3"}}),
            "  A  B      C  \n"
            "  1  two    3  \n"
            "     lines     \n");
  // Without headers there are no columns, so the row is dropped.
  EXPECT_EQ(LayoutTable({}, {{"x"}}), "");
}

TEST(TableTest, LongValueWrapsInsideItsColumn) {
  std::string words;
  for (int i = 0; i < 30; ++i) words += (i ? " " : "") + std::string("word");  // 149 columns
  std::ostringstream out;
  auto w = NewOutputWriterWithOptions(out, "table", {}, "id", "text");
  w->AddRow(1, words);
  w->Render();
  const std::string line1 = words.substr(0, 79);  // 16 words
  const std::string line2 = words.substr(80);     // 14 words
  // The column is as wide as its widest wrapped line, 79. TEXT is padded by 75, and the second
  // line, 149 - 80 = 69 columns, by 10.
  EXPECT_EQ(out.str(), "  ID  TEXT" + std::string(75, ' ') +
                           "  \n"
                           "  1   " +
                           line1 +
                           "  \n"
                           "      " +
                           line2 + std::string(79 - line2.size(), ' ') + "  \n");
}

}  // namespace
}  // namespace orx::component
