/*
 * Builds one log line in two passes. The first walks the key/value pairs, takes out the message
 * and the error and collects the rest as fields; the second joins prefix, message, error and
 * fields in that order. A bad pair or a value that cannot be encoded returns an error at once, so
 * no partial line gets out.
 */
#include "runtime/log/flatten.h"

#include <optional>
#include <utility>
#include <vector>

namespace orx::log {

errors::Result<std::string> flatten(std::string_view prefix, const KeyValues& items) {
  // Checked first because the loop reads items[i + 1] without a bounds check.
  if (items.size() % 2 != 0) {
    return errors::Fail("log entry cannot have odd number off KeyAndValues");
  }
  std::string msg;
  std::optional<errors::Error> error;
  // The pointers refer into items, which stays unchanged for the whole call.
  std::vector<std::pair<std::string, const Value*>> fields;  // in order of first occurrence
  for (std::size_t i = 0; i < items.size(); i += 2) {
    const Value& key_value = items[i];
    const Value& value = items[i + 1];
    const std::string* key = key_value.AsText();
    if (key == nullptr) return errors::Fail("WARNING: key is not a string: " + key_value.Text());
    if (*key == "msg") {
      const std::string* text = value.AsText();
      if (text == nullptr) {
        return errors::Fail("WARNING: the msg value is not of type string: " + value.Text());
      }
      msg = *text;
      continue;
    }
    if (*key == "error") {
      const errors::Error* e = value.AsError();
      if (e == nullptr) {
        return errors::Fail("WARNING: the error value is not of type error: " + value.Text());
      }
      error = *e;
      continue;
    }
    bool seen = false;
    for (auto& field : fields) {
      if (field.first == *key) {
        // Only the pointer is replaced: a=1, b=2, a=3 comes out as a=3 b=2.
        field.second = &value;
        seen = true;
        break;
      }
    }
    if (!seen) fields.emplace_back(*key, &value);
  }

  std::string line;
  if (!prefix.empty()) {
    line += '[';
    line += prefix;
    line += "] ";
  }
  line += msg;
  if (error) {
    if (!msg.empty()) line += ": ";
    line += error->message();
  }
  for (const auto& [key, value] : fields) {
    auto json = value->Json();
    if (!json) return errors::Fail("Failed to marshal " + value->Text() + ": " + json.error().message());
    line += ' ';
    line += key;
    line += '=';
    line += *json;
  }
  // Only the last character counts: "done\n" gets no second line feed, and an empty line becomes
  // "\n".
  if (line.empty() || line.back() != '\n') line += '\n';
  return line;
}

}  // namespace orx::log
