// Renders a small result set (named columns, rows of values) as an aligned table, a list table,
// JSON or YAML.
//
//   auto w = NewOutputWriterWithOptions(command.OutOrStdout(), OutputType("table"), {}, "command", "lint");
//   w->AddRow("vm web-console", "unknown flag");
//   w->Render();
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace orx::component {

// "table" (also every value not listed), "listtable", "json" or "yaml"; matched exactly.
using OutputType = std::string;
inline const OutputType kTableOutputType = "table";
inline const OutputType kListTableOutputType = "listtable";
inline const OutputType kJSONOutputType = "json";
inline const OutputType kYAMLOutputType = "yaml";

// One value of a row: text, number, boolean, null, list or object.
using Cell = nlohmann::ordered_json;
using Row = std::vector<Cell>;

class OutputWriter {
 public:
  virtual ~OutputWriter() = default;

  // Appends a copy of the row; position i belongs to column i.
  virtual void AddRow(Row values) = 0;
  // Columns dropped from a table when their value is the empty text in every row.
  virtual void MarkDynamicKeys(std::vector<std::string> keys) = 0;
  // Writes the rows in the chosen form. Encoding failures write the encoder's error text in
  // place of the document; write errors of the stream are ignored.
  virtual void Render() = 0;
  virtual void SetKeys(std::vector<std::string> keys) = 0;

  template <class... Values>
  requires(sizeof...(Values) != 1 ||
           !(std::same_as<std::remove_cvref_t<Values>, Row> && ...)) void AddRow(Values&&... values) {
    AddRow(Row{Cell(std::forward<Values>(values))...});
  }
  template <class... Keys>
  requires(std::constructible_from<std::string, Keys>&&...) void MarkDynamicKeys(Keys&&... keys) {
    MarkDynamicKeys(std::vector<std::string>{std::string(std::forward<Keys>(keys))...});
  }
  template <class... Keys>
  requires(std::constructible_from<std::string, Keys>&&...) void SetKeys(Keys&&... keys) {
    SetKeys(std::vector<std::string>{std::string(std::forward<Keys>(keys))...});
  }
};

// Not the interface above but the record behind it: OutputWriter (upper case) is what callers
// hold and call; outputwriter (lower case, the name plugins know it by) is the one
// implementation, a plain record whose fields an OutputWriterOption sets before the writer is
// handed out as an OutputWriter.
struct outputwriter final : OutputWriter {
  std::ostream* out = nullptr;
  std::vector<std::string> keys;
  std::vector<std::string> dynamicKeys;
  std::vector<Row> values;
  OutputType outputFormat;
  // When true, every value is turned into its default text form as its row is added.
  bool autoStringifyFields = false;

  using OutputWriter::AddRow;
  using OutputWriter::MarkDynamicKeys;
  using OutputWriter::SetKeys;
  void AddRow(Row row) override;
  void MarkDynamicKeys(std::vector<std::string> names) override;
  void Render() override;
  void SetKeys(std::vector<std::string> names) override;

  // Row objects for JSON and YAML: column names normalised ("Last Update" -> "last_update"),
  // which replace `keys`, each row an object of the values that have a column.
  std::vector<nlohmann::ordered_json> dataStruct();
  void renderJSON();
  void renderYAML();
  void renderListTable();
  void renderTable();
  // Drops the dynamic columns that are empty in every row, from `keys` and from every row.
  void filterDynamicColumns();
  bool allEmptyColumn(std::size_t column) const;
};

using OutputWriterOption = std::function<void(outputwriter&)>;

// A writer for `out` (not owned; it must outlive the writer) with the options applied in order.
std::unique_ptr<OutputWriter> NewOutputWriterWithOptions(std::ostream& out, OutputType format,
                                                         const std::vector<OutputWriterOption>& options,
                                                         std::vector<std::string> keys);

template <class... Keys>
requires(std::constructible_from<std::string, Keys>&&...) std::unique_ptr<OutputWriter> NewOutputWriterWithOptions(
    std::ostream& out, OutputType format, const std::vector<OutputWriterOption>& options, Keys&&... keys) {
  return NewOutputWriterWithOptions(out, std::move(format), options,
                                    std::vector<std::string>{std::string(std::forward<Keys>(keys))...});
}

}  // namespace orx::component
