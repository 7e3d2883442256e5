// Typed records to and from JSON objects, one call per member. A record lists its members once,
// in a function template over the form (a JsonRecordReader or a JsonRecordWriter), and the same
// list then reads and writes it:
//
//   template <class Form, class Spec>
//   void SpecMembers(Form& form, Spec& spec) {
//     form.String("name", &spec.name, text::WhenEmpty::kWritten);
//     form.Time("expiryTime", &spec.expiry_time);
//   }
//   void ReadJson(text::JsonRecordReader& r, Spec* out) { SpecMembers(r, *out); }
//   void WriteJson(text::JsonRecordWriter& w, const Spec& in) { SpecMembers(w, in); }
//
// Nested records are read and written through those two functions, found by argument-dependent
// lookup. Writing takes WhenEmpty into account; reading ignores it.
#pragma once

#include <fmt/format.h>

#include <concepts>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors/error.h"
#include "platform/text/time.h"

namespace orx::text {

// Whether an empty member is written: an empty string, a zero number, an empty array or an
// unset optional value is left out, unless kWritten. An unset timestamp then is written as null,
// and so is an unset list of records.
enum class WhenEmpty { kLeftOut, kWritten };

// How one family of documents is read and how its faults are worded.
struct JsonReadRules {
  // A member of the wrong kind reads as absent, and a value that is not an object reads as an
  // empty one; otherwise either fails the reading.
  bool wrong_kind_is_absent = false;
  // An absent or null member fails the reading; otherwise it reads as empty.
  bool absent_is_fault = false;
  // The message for a value of the wrong kind at `path` ("" for the object itself), `wanted` and
  // `found` being "a string", "an object", ...; by default "<path>: expected <wanted>, found
  // <found>".
  std::string (*wrong_kind)(const std::string& path, std::string_view wanted, std::string_view found) = nullptr;
};

// The first fault of a reading, for callers that act on which member it was.
struct JsonFault {
  enum class Kind { kAbsent, kWrongKind, kBadValue };
  Kind kind;
  std::string path;   // "status.expiryTime", "items[2]"; the reader's own path for the object itself
  std::string cause;  // kBadValue: what the value's own check said ("parsing time ...")
};

// Reads one JSON object (null reads as an empty one). Unknown members are ignored; every call
// clears its field first, so an absent or null member reads as empty. The first fault is kept
// and every later call reads nothing, so a decoder reads all its members and asks status() once.
class JsonRecordReader {
 public:
  using Json = nlohmann::ordered_json;

  // `path` names the object in messages: "" for the top, "spec", "items[0].status".
  JsonRecordReader(const Json& value, std::string path, const JsonReadRules& rules = {});
  // The reader points into the value: a temporary would be gone before the first call.
  JsonRecordReader(Json&& value, std::string path, const JsonReadRules& rules = {}) = delete;

  void String(std::string_view key, std::string* out, WhenEmpty = WhenEmpty::kLeftOut);
  void Strings(std::string_view key, std::vector<std::string>* out);
  void Bool(std::string_view key, bool* out);
  void OptionalBool(std::string_view key, std::optional<bool>* out);
  // Integers only: 21.0 is refused, as the wire form never has it.
  void Int32(std::string_view key, std::int32_t* out);
  void OptionalInt64(std::string_view key, std::optional<std::int64_t>* out);
  // An RFC 3339 string with any zone; null or absent reads as unset.
  void Time(std::string_view key, std::optional<TimePoint>* out, WhenEmpty = WhenEmpty::kLeftOut);
  // A record this code does not interpret, checked to be an object.
  void OpaqueObject(std::string_view key, std::optional<Json>* out);
  // An array of records this code does not interpret, each checked to be an object.
  void OpaqueObjectArray(std::string_view key, std::vector<Json>* out);
  // Any value that passes the check; `wanted` names what the check wants ("an array of strings").
  void Checked(std::string_view key, std::string_view wanted, bool (*check)(const Json&), std::optional<Json>* out);

  // A nested record, read by its ReadJson(JsonRecordReader&, T*) under the same rules.
  template <class T>
  void Record(std::string_view key, T* out) {
    *out = T{};
    if (const Json* v = Member(key)) Nested(*v, Path(key), out);
  }
  template <class T>
  void OptionalRecord(std::string_view key, std::optional<T>* out) {
    out->reset();
    if (const Json* v = Member(key)) Nested(*v, Path(key), &out->emplace());
  }
  // An array of records, unset when absent or null; reading stops at the first fault.
  template <class T>
  void OptionalRecords(std::string_view key, std::optional<std::vector<T>>* out, WhenEmpty = WhenEmpty::kLeftOut) {
    out->reset();
    const Json* v = Array(key);
    if (v == nullptr) return;
    std::vector<T>& items = out->emplace();
    for (std::size_t i = 0; i < v->size() && ok(); ++i) Nested((*v)[i], ItemPath(Path(key), i), &items.emplace_back());
  }
  // The same, each read by read(JsonRecordReader&): a nested object, or each item of an array.
  template <std::invocable<JsonRecordReader&> Read>
  void Record(std::string_view key, Read read) {
    if (const Json* v = Member(key)) {
      JsonRecordReader nested(*v, Path(key), rules_);
      read(nested);
      Adopt(nested);
    }
  }
  template <std::invocable<JsonRecordReader&> Read>
  void Records(std::string_view key, Read read) {
    const Json* v = Array(key);
    for (std::size_t i = 0; v != nullptr && i < v->size() && ok(); ++i) {
      JsonRecordReader nested((*v)[i], ItemPath(Path(key), i), rules_);
      read(nested);
      Adopt(nested);
    }
  }

  // The member as it stands, or nullptr when it is absent or null, or after a fault. No fault of
  // its own: for presence tests and members of other shapes.
  const Json* Find(std::string_view key) const;
  // Fails the reading with "<path>.<key>: <what>", for a value of the right kind that is wrong.
  void Fail(std::string_view key, std::string_view what);

  bool ok() const { return status_.has_value(); }
  const errors::Status& status() const { return status_; }
  const std::optional<JsonFault>& fault() const { return fault_; }

 private:
  // "spec.key" for a member, "spec[2]" for an item; the top's members are named by their keys.
  std::string Path(std::string_view key) const;
  static std::string ItemPath(const std::string& path, std::size_t index) { return fmt::format("{}[{}]", path, index); }
  // Find, with the absence fault of rules that want every member.
  const Json* Member(std::string_view key);
  // Member, checked to be an array.
  const Json* Array(std::string_view key);
  // False, with the fault of a value of the wrong kind unless the rules read it as absent.
  bool Expect(const std::string& path, const Json& value, bool ok, std::string_view wanted);
  void Keep(JsonFault fault, std::string message);
  void Adopt(const JsonRecordReader& nested);
  template <class T>
  void Nested(const Json& value, std::string path, T* out) {
    JsonRecordReader nested(value, std::move(path), rules_);
    ReadJson(nested, out);
    Adopt(nested);
  }

  const Json* object_ = nullptr;
  std::string path_;
  JsonReadRules rules_;
  std::optional<JsonFault> fault_;
  errors::Status status_;
};

// Builds one JSON object, members in the order they are put; see WhenEmpty for what is left out.
class JsonRecordWriter {
 public:
  using Json = nlohmann::ordered_json;

  void String(std::string_view key, const std::string* value, WhenEmpty when = WhenEmpty::kLeftOut);
  void OptionalBool(std::string_view key, const std::optional<bool>* value);
  void Int32(std::string_view key, const std::int32_t* value);
  void OptionalInt64(std::string_view key, const std::optional<std::int64_t>* value);
  void Time(std::string_view key, const std::optional<TimePoint>* value, WhenEmpty when = WhenEmpty::kLeftOut);
  void OpaqueObject(std::string_view key, const std::optional<Json>* value);
  void OpaqueObjectArray(std::string_view key, const std::vector<Json>* value);

  // A nested record, written by its WriteJson(JsonRecordWriter&, const T&); always written.
  template <class T>
  void Record(std::string_view key, const T* value) {
    Put(key, Of(*value));
  }
  template <class T>
  void OptionalRecord(std::string_view key, const std::optional<T>* value) {
    if (value->has_value()) Record(key, &**value);
  }
  template <class T>
  void OptionalRecords(std::string_view key, const std::optional<std::vector<T>>* value,
                       WhenEmpty when = WhenEmpty::kLeftOut) {
    if (!value->has_value()) {
      if (when == WhenEmpty::kWritten) Put(key, nullptr);
      return;
    }
    Json items = Json::array();
    for (const T& item : **value) items.push_back(Of(item));
    Put(key, std::move(items));
  }

  // A member as it stands.
  void Put(std::string_view key, Json value) { json_[std::string(key)] = std::move(value); }

  Json Take() && { return std::move(json_); }

  // The JSON object of one record.
  template <class T>
  static Json Of(const T& record) {
    JsonRecordWriter w;
    WriteJson(w, record);
    return std::move(w).Take();
  }

 private:
  Json json_ = Json::object();
};

}  // namespace orx::text
