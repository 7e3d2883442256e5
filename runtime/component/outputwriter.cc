/*
 * Collects rows of values under named columns and writes them to a stream as a table, a list
 * table, JSON or YAML. The factory fills in the record and applies the options, callers add rows,
 * and Render picks a renderer by the format's name. Each renderer builds its whole output in
 * memory and hands it over in one write, so a failed encoding never leaves half a document behind.
 * Rendering can change the stored state: JSON and YAML rewrite the column names, and the table
 * removes columns together with their values.
 */
#include "runtime/component/outputwriter.h"

#include <cmath>

#include "platform/text/json.h"
#include "platform/text/unicode.h"
#include "runtime/component/outputwriter_table.h"
#include "runtime/component/outputwriter_text.h"
#include "runtime/component/outputwriter_yaml.h"

namespace orx::component {

namespace {

// JSON text cannot hold NaN or infinities; the same keys sorted at every level.
errors::Result<nlohmann::json> SortedJson(const nlohmann::ordered_json& v) {
  // An ordered_json keeps insertion order and a plain json sorts its keys, so rebuilding every
  // level in the plain type does the sorting. The first failure in any nested value is passed up
  // and ends the conversion.
  switch (v.type()) {
    case nlohmann::json::value_t::object: {
      nlohmann::json out = nlohmann::json::object();
      for (auto it = v.begin(); it != v.end(); ++it) {
        auto item = SortedJson(it.value());
        if (!item) return item;
        out[it.key()] = std::move(*item);
      }
      return out;
    }
    case nlohmann::json::value_t::array: {
      nlohmann::json out = nlohmann::json::array();
      for (const auto& element : v) {
        auto item = SortedJson(element);
        if (!item) return item;
        out.push_back(std::move(*item));
      }
      return out;
    }
    case nlohmann::json::value_t::number_float: {
      double d = v.get<double>();
      // Has to be caught here, since the JSON library would otherwise write NaN and infinities as
      // null without an error.
      if (std::isnan(d)) return errors::Fail("json: unsupported value: NaN");
      if (std::isinf(d)) return errors::Fail(d > 0 ? "json: unsupported value: +Inf" : "json: unsupported value: -Inf");
      return nlohmann::json(d);
    }
    case nlohmann::json::value_t::string:
      return nlohmann::json(v.get_ref<const std::string&>());
    case nlohmann::json::value_t::boolean:
      return nlohmann::json(v.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return nlohmann::json(v.get<std::int64_t>());
    // Kept apart from the signed case so that values above the int64 maximum survive.
    case nlohmann::json::value_t::number_unsigned:
      return nlohmann::json(v.get<std::uint64_t>());
    default:
      return nlohmann::json(nullptr);
  }
}

void WriteAndFlush(std::ostream& out, std::string_view text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
}

}  // namespace

std::unique_ptr<OutputWriter> NewOutputWriterWithOptions(std::ostream& out, OutputType format,
                                                         const std::vector<OutputWriterOption>& options,
                                                         std::vector<std::string> keys) {
  auto w = std::make_unique<outputwriter>();
  w->out = &out;
  w->outputFormat = std::move(format);
  w->keys = std::move(keys);
  // The options run last, so they see the finished record and can override the format or the keys
  // passed in.
  for (const auto& option : options) {  // applyOptions
    // Calling an empty std::function would throw, so an unset option is skipped.
    if (option) option(*w);
  }
  return w;
}

void outputwriter::AddRow(Row row) {
  // Takes effect as a row is added, so rows already stored keep their types if the flag changes
  // later.
  if (autoStringifyFields) {
    for (auto& value : row) value = stringify(value);
  }
  values.push_back(std::move(row));
}

void outputwriter::MarkDynamicKeys(std::vector<std::string> names) { dynamicKeys = std::move(names); }

void outputwriter::SetKeys(std::vector<std::string> names) { keys = std::move(names); }

void outputwriter::Render() {
  if (outputFormat == kJSONOutputType) {
    renderJSON();
  } else if (outputFormat == kYAMLOutputType) {
    renderYAML();
  } else if (outputFormat == kListTableOutputType) {
    renderListTable();
  } else {
    renderTable();
  }
}

std::vector<nlohmann::ordered_json> outputwriter::dataStruct() {
  // Normalises the stored keys in place, so they stay changed after the call.
  for (auto& key : keys) key = NormalizeKey(key);
  std::vector<nlohmann::ordered_json> objects;
  objects.reserve(values.size());
  for (const auto& row : values) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    // Values beyond the last column are dropped, and a short row simply lacks the remaining keys.
    // If two columns normalise to the same name, the later value replaces the earlier one.
    for (std::size_t i = 0; i < row.size() && i < keys.size(); ++i) object[keys[i]] = row[i];
    objects.push_back(std::move(object));
  }
  return objects;
}

void outputwriter::renderJSON() {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& object : dataStruct()) {
    auto sorted = SortedJson(object);
    if (!sorted) {
      // The error text goes out instead of the list, including the rows that had already been
      // converted.
      WriteAndFlush(*out, sorted.error().message());
      return;
    }
    list.push_back(std::move(*sorted));
  }
  WriteAndFlush(*out, text::JsonIndent(list));
}

void outputwriter::renderYAML() {
  auto doc = EncodeYAML(dataStruct());
  WriteAndFlush(*out, doc ? *doc : doc.error().message());
}

void outputwriter::renderListTable() {
  // Labels are padded to 10 characters, or to the longest key plus 2 if that is more. For the key
  // "name", "name:" gets five blanks of padding and three more as the gap, so its values start
  // after 15 characters.
  std::size_t width = 10;
  for (const auto& key : keys) width = std::max(width, key.size() + 2);
  std::string text;
  // Columns become lines: each key is followed by its values from all rows, joined with commas.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::string label = keys[i] + ":";
    std::size_t label_width = text::CodePointCount(label);
    std::string joined;
    for (const auto& row : values) {
      if (i >= row.size()) continue;
      if (!joined.empty()) joined += ", ";
      joined += stringify(row[i]);
    }
    text += "  " + label;
    if (label_width < width) text.append(width - label_width, ' ');
    text += "   " + joined + "\n";
  }
  WriteAndFlush(*out, text);
}

bool outputwriter::allEmptyColumn(std::size_t column) const {
  for (const auto& row : values) {
    // A row without a value at this position shows nothing there, like the empty text.
    if (column >= row.size()) continue;
    // Only the empty text counts as empty; a null, a 0 or a false keeps the column.
    if (!row[column].is_string() || !row[column].get_ref<const std::string&>().empty()) return false;
  }
  // With no rows at all every column counts as empty, so a table without rows loses all its
  // dynamic columns.
  return true;
}

void outputwriter::filterDynamicColumns() {
  // Positions are collected first and applied afterwards, because allEmptyColumn looks values up
  // by their original column. With a dynamic, empty second column out of three, kept is {0, 2} and
  // the row {"a", "", 3} becomes {"a", 3}.
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    bool dynamic = std::find(dynamicKeys.begin(), dynamicKeys.end(), keys[i]) != dynamicKeys.end();
    if (!dynamic || !allEmptyColumn(i)) kept.push_back(i);
  }
  std::vector<std::string> kept_keys;
  for (std::size_t i : kept) kept_keys.push_back(keys[i]);
  std::vector<Row> kept_rows;
  kept_rows.reserve(values.size());
  for (const auto& row : values) {
    Row kept_row;
    for (std::size_t i : kept) {
      // The positions in kept ascend, so a short row can lack values only at its end, and those it
      // has stay under their columns. Values without a column are dropped here.
      if (i < row.size()) kept_row.push_back(row[i]);
    }
    kept_rows.push_back(std::move(kept_row));
  }
  // Keys and rows are replaced together, as position i of a row has to go on meaning column i.
  keys = std::move(kept_keys);
  values = std::move(kept_rows);
}

void outputwriter::renderTable() {
  // Has to come first: the headers and cells below are built from the columns it leaves.
  filterDynamicColumns();
  std::vector<std::string> headers;
  headers.reserve(keys.size());
  for (const auto& key : keys) headers.push_back(TitleHeader(key));
  std::vector<std::vector<std::string>> rows;
  rows.reserve(values.size());
  for (const auto& row : values) {
    std::vector<std::string> cells;  // convertInterfaceToString
    for (const auto& value : row) cells.push_back(stringify(value));
    rows.push_back(std::move(cells));
  }
  WriteAndFlush(*out, LayoutTable(headers, rows));
}

}  // namespace orx::component
