/*
 * Writes single typed members into the JSON object under construction, each method leaving out its
 * type's empty value and passing the rest to Put. String and Time can be told to write the empty
 * value too.
 */
#include "platform/text/json_record.h"

namespace orx::text {

void JsonRecordWriter::String(std::string_view key, const std::string* value, WhenEmpty when) {
  if (!value->empty() || when == WhenEmpty::kWritten) Put(key, *value);
}

// Presence decides, not the value, so a set false is written.
void JsonRecordWriter::OptionalBool(std::string_view key, const std::optional<bool>* value) {
  if (value->has_value()) Put(key, **value);
}

void JsonRecordWriter::Int32(std::string_view key, const std::int32_t* value) {
  if (*value != 0) Put(key, *value);
}

void JsonRecordWriter::OptionalInt64(std::string_view key, const std::optional<std::int64_t>* value) {
  if (value->has_value()) Put(key, **value);
}

void JsonRecordWriter::Time(std::string_view key, const std::optional<TimePoint>* value, WhenEmpty when) {
  if (value->has_value()) {
    Put(key, FormatRFC3339UTC(**value));
  } else if (when == WhenEmpty::kWritten) {
    // null reads back as unset, so an unset time survives the round trip under the default rules.
    Put(key, nullptr);
  }
}

void JsonRecordWriter::OpaqueObject(std::string_view key, const std::optional<Json>* value) {
  if (value->has_value()) Put(key, **value);
}

void JsonRecordWriter::OpaqueObjectArray(std::string_view key, const std::vector<Json>* value) {
  if (!value->empty()) Put(key, Json(*value));
}

}  // namespace orx::text
