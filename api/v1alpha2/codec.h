// Records to and from JSON trees, and whole resources to and from their JSON text.
#pragma once

#include <string>
#include <string_view>

#include "platform/errors/error.h"
#include "platform/text/json.h"
#include "platform/text/json_decode.h"
#include "platform/text/json_record.h"

namespace orx::api::v1alpha2 {

// The JSON form of the records: objects keep their members in the order they are written.
using Json = nlohmann::ordered_json;

inline errors::Result<Json> ParseJson(std::string_view text) {
  auto json = text::DecodeOrderedJson(text);
  if (!json) return errors::Fail(errors::Wrap("invalid JSON", json.error()));
  return json;
}

// A record's members in their declared order, by its WriteJson.
template <class Record>
Json ToJson(const Record& record) {
  return text::JsonRecordWriter::Of(record);
}

// By the record's ReadJson. Fails when a declared member has the wrong type; the message names
// the member below `path` ("spec.powerState: expected a string, found a number").
template <class Record>
errors::Status FromJson(const Json& value, const std::string& path, Record* out) {
  text::JsonRecordReader r(value, path);
  ReadJson(r, out);
  return r.status();
}

// The compact wire text, members in their declared order.
template <class Object>
std::string Encode(const Object& object) {
  return text::JsonCompact(ToJson(object));
}

// Fails when the text is not JSON, nests too deep, or a declared member has the wrong type.
template <class Object>
errors::Result<Object> Decode(std::string_view text) {
  auto json = ParseJson(text);
  if (!json) return errors::Fail(json.error());
  Object object;
  if (auto ok = FromJson(*json, "", &object); !ok) return errors::Fail(ok.error());
  return object;
}

}  // namespace orx::api::v1alpha2
