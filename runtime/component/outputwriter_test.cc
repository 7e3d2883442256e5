/*
 * Compares the output writer's text byte for byte in its JSON, YAML, table and list-table forms.
 * Most tests go through Render, which builds a writer over a string stream, marks the dynamic
 * columns, adds the rows in order and renders once. Tests that need another call form, or that
 * change something between adding a row and rendering, drive the writer themselves.
 */
#include "runtime/component/outputwriter.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace orx::component {
namespace {

// Renders the rows with the columns in the given form.
std::string Render(const OutputType& format, const std::vector<std::string>& keys, const std::vector<Row>& rows,
                   const std::vector<std::string>& dynamic = {}, const std::vector<OutputWriterOption>& options = {}) {
  std::ostringstream out;
  auto w = NewOutputWriterWithOptions(out, format, options, keys);
  w->MarkDynamicKeys(dynamic);
  for (const auto& row : rows) w->AddRow(row);
  w->Render();
  return out.str();
}

// The first column is as wide as "vm web-console", 14, so COMMAND gets 7 blanks of padding plus
// the gap of 2: 9 blanks before LINT.
const std::string kLintTable =
    "  COMMAND         LINT          \n"
    "  vm web-console  unknown flag  \n";

// Form names are matched with their case. "JSON", "Yaml", the empty name and unknown names fall
// back to the table instead of failing.
TEST(OutputWriterTest, FormIsChosenByExactName) {
  const std::vector<std::string> keys = {"command", "lint"};
  const std::vector<Row> rows = {{"vm web-console", "unknown flag"}};
  for (const char* table : {"table", "", "JSON", "Yaml", "list-table", "xml"}) {
    EXPECT_EQ(Render(table, keys, rows), kLintTable) << '"' << table << '"';
  }
  EXPECT_EQ(Render("json", keys, rows),
            "[\n  {\n    \"command\": \"vm web-console\",\n    \"lint\": \"unknown flag\"\n  }\n]");
  EXPECT_EQ(Render("yaml", keys, rows), "-   command: vm web-console\n    lint: unknown flag\n");
  EXPECT_EQ(Render("listtable", keys, rows), "  command:     vm web-console\n  lint:        unknown flag\n");
}

// Column names and cell values come as separate arguments here, and must give the same table as
// the vector form used by Render.
TEST(OutputWriterTest, VariadicCallsAsCallersWriteThem) {
  std::ostringstream out;
  auto w = NewOutputWriterWithOptions(out, OutputType("table"), {}, "command", "lint");
  w->AddRow("vm web-console", "unknown flag");
  w->Render();
  EXPECT_EQ(out.str(), kLintTable);
}

// Each form still prints something without rows: the table keeps its header and the list table its
// label. JSON ends without a line feed, while YAML ends with one.
TEST(OutputWriterTest, NoRows) {
  EXPECT_EQ(Render("json", {"a"}, {}), "[]");
  EXPECT_EQ(Render("yaml", {"a"}, {}), "[]\n");
  EXPECT_EQ(Render("table", {"a", "b"}, {}), "  A  B  \n");
  EXPECT_EQ(Render("listtable", {"a"}, {}), "  a:           \n");
}

// JSON lists its keys in sorted order, so "last_update" comes before "name" although the columns
// are given the other way round. The table upper-cases the titles, while the list table prints the
// names as given.
TEST(OutputWriterTest, ColumnNamesNormalisedForJsonAndTitledForTables) {
  const std::vector<std::string> keys = {"Name", "Last Update"};
  const std::vector<Row> rows = {{"a", "today"}};
  EXPECT_EQ(Render("json", keys, rows), "[\n  {\n    \"last_update\": \"today\",\n    \"name\": \"a\"\n  }\n]");
  EXPECT_EQ(Render("table", keys, rows), "  NAME  LAST UPDATE  \n  a     today        \n");
  EXPECT_EQ(Render("listtable", keys, rows), "  Name:           a\n  Last Update:    today\n");
  // Two names that normalise alike: the later column wins.
  EXPECT_EQ(Render("json", {"A b", "a_b"}, {{1, 2}}), "[\n  {\n    \"a_b\": 2\n  }\n]");
}

// A cell beyond the last column is dropped. A missing cell leaves its key out of JSON and YAML
// rather than giving null, and the list table skips it when joining a column's values: b shows
// "2", not "2, ".
TEST(OutputWriterTest, RowsLongerOrShorterThanTheColumns) {
  const std::vector<std::string> keys = {"a", "b"};
  const std::vector<Row> rows = {{"1", "2", "extra"}, {"3"}};
  EXPECT_EQ(Render("json", keys, rows),
            "[\n  {\n    \"a\": \"1\",\n    \"b\": \"2\"\n  },\n  {\n    \"a\": \"3\"\n  }\n]");
  // The cells are text, so YAML quotes them to keep them from being read back as numbers.
  EXPECT_EQ(Render("yaml", keys, rows), "-   a:  \"1\"\n    b:  \"2\"\n-   a:  \"3\"\n");
  EXPECT_EQ(Render("listtable", keys, rows), "  a:           1, 3\n  b:           2\n");
  EXPECT_EQ(Render("table", keys, rows), "  A  B  \n  1  2  \n  3  \n");
}

// A column goes only if it is marked dynamic and every row has empty text or no value there. The
// number 0 and an empty list both count as values.
TEST(OutputWriterTest, DynamicColumnsDropWhenEmptyEverywhere) {
  const std::vector<std::string> keys = {"name", "note", "count"};
  const struct {
    const char* name;
    std::vector<Row> rows;
    std::vector<std::string> dynamic;
    std::string want;
  } cases[] = {
      {"empty dynamic column goes, header too",
       {{"a", "", 1}, {"b", "", 2}},
       {"note"},
       "  NAME  COUNT  \n  a     1      \n  b     2      \n"},
      {"one value keeps it",
       {{"a", "", 1}, {"b", "x", 2}},
       {"note"},
       "  NAME  NOTE  COUNT  \n  a           1      \n  b     x     2      \n"},
      {"number 0 is not empty", {{"a", "", 0}}, {"count", "note"}, "  NAME  COUNT  \n  a     0      \n"},
      {"empty list is not empty",
       {{"a", nlohmann::ordered_json::array(), 1}},
       {"note"},
       "  NAME  NOTE  COUNT  \n  a     []    1      \n"},
      {"not marked: stays though empty", {{"a", "", 1}}, {}, "  NAME  NOTE  COUNT  \n  a           1      \n"},
      {"missing value counts as empty", {{"a", ""}, {"b"}}, {"note", "count"}, "  NAME  \n  a     \n  b     \n"},
      {"no rows: every dynamic column goes", {}, {"name", "count"}, "  NOTE  \n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Render("table", keys, c.rows, c.dynamic), c.want) << c.name;
}

// One row holds one value of each kind. Null leaves nothing after its label, and the list and the
// object appear as compact JSON on one line.
TEST(OutputWriterTest, DefaultTextFormsInTables) {
  const std::vector<Row> rows = {
      {"text", 42, -1.5, true, nullptr, nlohmann::ordered_json::array({1, "a"}), nlohmann::ordered_json{{"k", "v"}}}};
  EXPECT_EQ(Render("listtable", {"s", "i", "f", "b", "n", "l", "o"}, rows),
            "  s:           text\n  i:           42\n  f:           -1.5\n  b:           true\n"
            "  n:           \n  l:           [1,\"a\"]\n  o:           {\"k\":\"v\"}\n");
}

// With the option set, the number and the boolean become JSON strings. The second call leaves it
// out and shows that numbers stay numbers by default.
TEST(OutputWriterTest, StringifyOptionTurnsValuesIntoText) {
  OutputWriterOption stringify = [](outputwriter& w) { w.autoStringifyFields = true; };
  EXPECT_EQ(Render("json", {"i", "b", "s"}, {{7, false, "x"}}, {}, {stringify}),
            "[\n  {\n    \"b\": \"false\",\n    \"i\": \"7\",\n    \"s\": \"x\"\n  }\n]");
  EXPECT_EQ(Render("json", {"i"}, {{7}}), "[\n  {\n    \"i\": 7\n  }\n]");
}

// Changing the caller's row after AddRow must not reach the output. SetKeys is called after the
// row was added, and the new name is still the one printed.
TEST(OutputWriterTest, RowIsCopiedWhenAdded) {
  std::ostringstream out;
  auto w = NewOutputWriterWithOptions(out, "listtable", {}, std::vector<std::string>{"a"});
  Row row = {"before"};
  w->AddRow(row);
  row[0] = "after";
  w->SetKeys("A");
  w->Render();
  EXPECT_EQ(out.str(), "  A:           before\n");
}

TEST(OutputWriterTest, JsonEscapesAndFailures) {
  EXPECT_EQ(Render("json", {"html"}, {{"<a href=\"x\">&"}}),
            "[\n  {\n    \"html\": \"\\u003ca href=\\\"x\\\"\\u003e\\u0026\"\n  }\n]");
  // Nested objects list their keys in ascending byte order too.
  EXPECT_EQ(Render("json", {"o"}, {{nlohmann::ordered_json{{"b", 1}, {"B", 2}}}}),
            "[\n  {\n    \"o\": {\n      \"B\": 2,\n      \"b\": 1\n    }\n  }\n]");
  EXPECT_EQ(Render("json", {"x"}, {{std::numeric_limits<double>::quiet_NaN()}}), "json: unsupported value: NaN");
  EXPECT_EQ(Render("json", {"x"}, {{nlohmann::ordered_json::array({-std::numeric_limits<double>::infinity()})}}),
            "json: unsupported value: -Inf");
}

// In these cases the label field is the longest name plus 2, but at least 10, and values start 3
// columns after it. "twelve_bytes" gives 14, so values start 17 columns past the indent;
// "eightchr" gives exactly 10, the same as the short names.
TEST(OutputWriterTest, ListTableLabelWidth) {
  EXPECT_EQ(Render("listtable", {"name", "version"}, {{"a", 1}, {"b", 2}}),
            "  name:        a, b\n  version:     1, 2\n");
  EXPECT_EQ(Render("listtable", {"twelve_bytes", "x"}, {{"v", "w"}}),
            "  twelve_bytes:    v\n  x:               w\n");                    // field of 14
  EXPECT_EQ(Render("listtable", {"eightchr"}, {{"v"}}), "  eightchr:    v\n");  // still 10
}

}  // namespace
}  // namespace orx::component
