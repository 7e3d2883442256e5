// Reading and writing the members of the resources' JSON objects by their declared types.
// Decoding is strict about types (a number where a string is declared fails the whole
// decoding) and lenient about presence: unknown members are ignored, absent or null ones read
// as empty.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/error.h"
#include "platform/text/time.h"

namespace orx::api::v1alpha2::common {

using Json = nlohmann::ordered_json;

// Bounded in depth, so that no body can exhaust the stack of later walks.
errors::Result<Json> ParseJson(std::string_view text);

// "null", "a boolean", "a number", "a string", "an array", "an object".
std::string JsonKindName(const Json& value);

// Reads one JSON object (or null, which reads as an empty object). The first fault is kept and
// every later read does nothing, so a decoder reads all its members and asks status() once.
class ObjectReader {
 public:
  // path names the object in messages: "" for the top, "spec", "status.image".
  ObjectReader(const Json& value, std::string path);

  void String(std::string_view key, std::string* out);
  void Int32(std::string_view key, std::int32_t* out);
  void Int64(std::string_view key, std::int64_t* out);
  void OptionalInt64(std::string_view key, std::optional<std::int64_t>* out);
  void OptionalBool(std::string_view key, std::optional<bool>* out);
  // An RFC 3339 string with any zone; null or absent reads as unset.
  void Time(std::string_view key, std::optional<text::TimePoint>* out);
  // A record this code does not interpret, checked to be an object.
  void OpaqueObject(std::string_view key, std::optional<Json>* out);
  // An array of records this code does not interpret, each checked to be an object.
  void OpaqueObjectArray(std::string_view key, std::vector<Json>* out);

  // Any value that passes the check; `expected` names what the check wants ("an object").
  void Checked(std::string_view key, std::string_view expected, bool (*check)(const Json&), std::optional<Json>* out);

  // A nested record, decoded by its FromJson overload.
  template <class T>
  void Record(std::string_view key, T* out) {
    if (!status_) return;
    const Json* v = Member(key);
    *out = T{};
    if (v == nullptr) return;
    ReadRecord(*v, Path(key), out);
  }
  template <class T>
  void OptionalRecord(std::string_view key, std::optional<T>* out) {
    if (!status_) return;
    const Json* v = Member(key);
    out->reset();
    if (v == nullptr) return;
    T value{};
    if (ReadRecord(*v, Path(key), &value)) *out = std::move(value);
  }
  // An array of records, unset when absent or null; reading stops at the first fault.
  template <class T>
  void OptionalRecords(std::string_view key, std::optional<std::vector<T>>* out) {
    out->reset();
    if (!status_) return;
    const Json* v = Member(key);
    if (v == nullptr || !Expect(key, *v, v->is_array(), "an array")) return;
    out->emplace();
    for (std::size_t i = 0; i < v->size(); ++i) {
      if (!ReadRecord((*v)[i], fmt::format("{}[{}]", Path(key), i), &(*out)->emplace_back())) return;
    }
  }

  // Fails the reading with "<path>.<key>: <what>".
  void Fail(std::string_view key, std::string_view what);
  const errors::Status& status() const { return status_; }

 private:
  // The member, or nullptr when it is absent or null.
  const Json* Member(std::string_view key) const;
  std::string Path(std::string_view key) const;
  bool Expect(std::string_view key, const Json& v, bool ok, std::string_view expected);
  template <class T>
  bool ReadRecord(const Json& v, const std::string& p, T* out) {
    auto ok = FromJson(v, p, out);
    if (!ok) status_ = errors::Fail(ok.error());
    return ok.has_value();
  }

  const Json* object_ = nullptr;
  std::string path_;
  errors::Status status_;
};

// Writers that follow the omission rules: empty text, zero numbers and empty arrays are left
// out; an unset timestamp held by value is written as null.
void PutString(Json& j, const char* key, const std::string& value);
void PutInt(Json& j, const char* key, std::int64_t value);
void PutTime(Json& j, const char* key, const std::optional<text::TimePoint>& value);
void PutArray(Json& j, const char* key, const std::vector<Json>& items);

}  // namespace orx::api::v1alpha2::common
