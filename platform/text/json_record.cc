/*
 * Moves typed fields out of and into single JSON objects. A read clears its field, looks the value
 * up through Member or Array, and lets Expect judge its kind. Faults end in Keep, which stores
 * only the first; from then on Find returns null, so later reads just clear their fields. A nested
 * reader holds its own fault, which the parent takes over through Adopt. The writer's methods
 * decide whether a value counts as empty and hand the rest to Put.
 */
#include "platform/text/json_record.h"

#include <fmt/format.h>

#include <limits>

namespace orx::text {

namespace {

using Json = JsonRecordReader::Json;

// The three number kinds share one name, so refusing 21.0 for an integer reads "expected a 32-bit
// integer, found a number".
std::string KindName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "a number";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    // The library also has binary and discarded values, which end up here.
    default:
      return "an unknown value";
  }
}

// With an empty path the prefix goes too: "expected an object, found an array" instead of "p:
// expected an object, found an array".
std::string ExpectedFound(const std::string& path, std::string_view wanted, std::string_view found) {
  return fmt::format("{}{}expected {}, found {}", path, path.empty() ? "" : ": ", wanted, found);
}

// An integer in [lo, hi]; floats are refused even when whole.
std::optional<std::int64_t> IntegerIn(const Json& v, std::int64_t lo, std::int64_t hi) {
  // The library's is_number_integer is also true for unsigned values, so those are split off. Read
  // as int64, 18446744073709551615 would turn into -1 and pass the range test.
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    auto n = v.get<std::int64_t>();
    if (n >= lo && n <= hi) return n;
  } else if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    // Only hi is compared, as an unsigned value cannot lie below a lo of zero or less. The cast of
    // hi needs hi to be non-negative; both callers pass the limits of a signed type. For Int32,
    // 2147483648 exceeds 2147483647 and gives nullopt.
    if (n <= static_cast<std::uint64_t>(hi)) return static_cast<std::int64_t>(n);
  }
  return std::nullopt;
}

}  // namespace

JsonRecordReader::JsonRecordReader(const Json& value, std::string path, const JsonReadRules& rules)
    : path_(std::move(path)), rules_(rules) {
  // object_ stays null both for null and for a value of the wrong kind, and Find then treats every
  // member as absent. Only the wrong kind goes to Expect, which records a fault if the rules ask
  // for one.
  if (value.is_object()) {
    object_ = &value;
  } else if (!value.is_null()) {
    Expect(path_, value, false, "an object");
  }
}

std::string JsonRecordReader::Path(std::string_view key) const {
  return path_.empty() ? std::string(key) : fmt::format("{}.{}", path_, key);
}

const Json* JsonRecordReader::Find(std::string_view key) const {
  // This ok() test is what makes every read after the first fault come back empty.
  if (object_ == nullptr || !ok()) return nullptr;
  auto it = object_->find(key);
  if (it == object_->end() || it->is_null()) return nullptr;
  return &*it;
}

const Json* JsonRecordReader::Member(std::string_view key) {
  const Json* v = Find(key);
  // Find also returns null after a fault, which says nothing about the member, so ok() is asked
  // before calling it absent.
  if (v == nullptr && ok() && rules_.absent_is_fault) {
    Keep({JsonFault::Kind::kAbsent, Path(key), ""}, Path(key) + ": not set");
  }
  return v;
}

// Null covers absence, an earlier fault and a wrong kind alike, so callers need no other test
// before looping.
const Json* JsonRecordReader::Array(std::string_view key) {
  const Json* v = Member(key);
  return v != nullptr && Expect(Path(key), *v, v->is_array(), "an array") ? v : nullptr;
}

// False means "do not use the value", whether or not a fault was recorded, so callers must not
// take it as proof that the reading failed. The parameter ok hides the method of that name here.
bool JsonRecordReader::Expect(const std::string& path, const Json& value, bool ok, std::string_view wanted) {
  if (ok) return true;
  if (!rules_.wrong_kind_is_absent) {
    auto word = rules_.wrong_kind != nullptr ? rules_.wrong_kind : ExpectedFound;
    Keep({JsonFault::Kind::kWrongKind, path, ""}, word(path, wanted, KindName(value)));
  }
  return false;
}

void JsonRecordReader::Keep(JsonFault fault, std::string message) {
  // fault_ and status_ are set together and only once, so they describe the same, earliest fault.
  if (!ok()) return;
  fault_ = std::move(fault);
  status_ = errors::Fail(std::move(message));
}

// The nested reader was built with its full path, so its message and fault are copied unchanged.
void JsonRecordReader::Adopt(const JsonRecordReader& nested) {
  if (ok() && !nested.ok()) {
    fault_ = nested.fault_;
    status_ = nested.status_;
  }
}

// This goes straight to Keep, past Expect, so a bad value fails the reading even under
// wrong_kind_is_absent.
void JsonRecordReader::Fail(std::string_view key, std::string_view what) {
  Keep({JsonFault::Kind::kBadValue, Path(key), std::string(what)}, fmt::format("{}: {}", Path(key), what));
}

void JsonRecordReader::String(std::string_view key, std::string* out, WhenEmpty) {
  out->clear();
  const Json* v = Member(key);
  if (v != nullptr && Expect(Path(key), *v, v->is_string(), "a string")) *out = v->get<std::string>();
}

void JsonRecordReader::Strings(std::string_view key, std::vector<std::string>* out) {
  out->clear();
  const Json* v = Array(key);
  for (std::size_t i = 0; v != nullptr && i < v->size(); ++i) {
    const Json& item = (*v)[i];
    // One bad item empties the whole list. Under wrong_kind_is_absent that happens without a
    // fault, so ["get",7] reads as no strings at all.
    if (!Expect(ItemPath(Path(key), i), item, item.is_string(), "a string")) {
      out->clear();
      return;
    }
    out->push_back(item.get<std::string>());
  }
}

// Absent, null and wrong-kind members all come out as false; OptionalBool keeps them apart from a
// written false.
void JsonRecordReader::Bool(std::string_view key, bool* out) {
  std::optional<bool> b;
  OptionalBool(key, &b);
  *out = b.value_or(false);
}

void JsonRecordReader::OptionalBool(std::string_view key, std::optional<bool>* out) {
  out->reset();
  const Json* v = Member(key);
  if (v != nullptr && Expect(Path(key), *v, v->is_boolean(), "a boolean")) *out = v->get<bool>();
}

void JsonRecordReader::Int32(std::string_view key, std::int32_t* out) {
  *out = 0;
  const Json* v = Member(key);
  if (v == nullptr) return;
  auto n = IntegerIn(*v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
  // The cast loses nothing, because IntegerIn has already limited n to the 32-bit range.
  if (Expect(Path(key), *v, n.has_value(), "a 32-bit integer")) *out = static_cast<std::int32_t>(*n);
}

void JsonRecordReader::OptionalInt64(std::string_view key, std::optional<std::int64_t>* out) {
  out->reset();
  const Json* v = Member(key);
  if (v == nullptr) return;
  auto n = IntegerIn(*v, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
  if (Expect(Path(key), *v, n.has_value(), "a 64-bit integer")) *out = n;
}

void JsonRecordReader::Time(std::string_view key, std::optional<TimePoint>* out, WhenEmpty) {
  out->reset();
  const Json* v = Member(key);
  if (v == nullptr || !Expect(Path(key), *v, v->is_string(), "an RFC 3339 time string")) return;
  auto t = ParseRFC3339(v->get<std::string>());
  if (!t) return Fail(key, t.error().message());
  *out = *t;
}

// The value is copied into out, so it does not depend on the document afterwards. The check is a
// plain function pointer, so a lambda passed here cannot capture.
void JsonRecordReader::Checked(std::string_view key, std::string_view wanted, bool (*check)(const Json&),
                               std::optional<Json>* out) {
  out->reset();
  const Json* v = Member(key);
  if (v != nullptr && Expect(Path(key), *v, check(*v), wanted)) *out = *v;
}

void JsonRecordReader::OpaqueObject(std::string_view key, std::optional<Json>* out) {
  Checked(
      key, "an object", [](const Json& v) { return v.is_object(); }, out);
}

void JsonRecordReader::OpaqueObjectArray(std::string_view key, std::vector<Json>* out) {
  out->clear();
  const Json* v = Array(key);
  for (std::size_t i = 0; v != nullptr && i < v->size(); ++i) {
    const Json& item = (*v)[i];
    // A null item is refused here, unlike in OptionalRecords, where a null item reads as an empty
    // record.
    if (!Expect(ItemPath(Path(key), i), item, item.is_object(), "an object")) {
      out->clear();
      return;
    }
    out->push_back(item);
  }
}

void JsonRecordWriter::String(std::string_view key, const std::string* value, WhenEmpty when) {
  if (!value->empty() || when == WhenEmpty::kWritten) Put(key, *value);
}

void JsonRecordWriter::OptionalBool(std::string_view key, const std::optional<bool>* value) {
  if (value->has_value()) Put(key, **value);
}

// Zero is left out, and Int32 on the reading side gives 0 for an absent member, so the value
// survives the round trip under the default rules.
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
    Put(key, nullptr);
  }
}

void JsonRecordWriter::OpaqueObject(std::string_view key, const std::optional<Json>* value) {
  if (value->has_value()) Put(key, **value);
}

// An unset and an empty list cannot be told apart in a plain vector, so there is no choice to
// write an empty one.
void JsonRecordWriter::OpaqueObjectArray(std::string_view key, const std::vector<Json>* value) {
  if (!value->empty()) Put(key, Json(*value));
}

}  // namespace orx::text
