/*
 * Reads typed members out of a JSON object and writes members into one. A reader is built on a
 * value and asked for its members in turn: Member looks each one up, Expect tests its type, and a
 * failure lands in status_, after which the later reads here leave their outputs empty. The caller
 * looks at status() once at the end. On the writing side, strings, integers and arrays that would
 * read back as empty are dropped, while times are written even when unset.
 */
#include "api/v1alpha2/common/json_fields.h"

#include <fmt/format.h>

#include <limits>

#include "platform/text/json_decode.h"

namespace orx::api::v1alpha2::common {

errors::Result<Json> ParseJson(std::string_view text) {
  auto json = text::DecodeOrderedJson(text);
  if (!json) return errors::Fail(errors::Wrap("invalid JSON", json.error()));
  return json;
}

std::string JsonKindName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    // The three number kinds share one name, so 21.0 refused as an integer is reported as "found a
    // number".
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
    default:
      return "an unknown value";
  }
}

// Null leaves object_ unset without a fault, so each later lookup finds nothing. Any other
// non-object is a fault at once: path "spec" with an array gives "spec: expected an object, found
// an array".
ObjectReader::ObjectReader(const Json& value, std::string path) : path_(std::move(path)) {
  if (value.is_object()) {
    // Only the address is kept, so the value must outlive the reader.
    object_ = &value;
  } else if (!value.is_null()) {
    status_ = errors::Fail(
        fmt::format("{}{}expected an object, found {}", path_, path_.empty() ? "" : ": ", JsonKindName(value)));
  }
}

const Json* ObjectReader::Member(std::string_view key) const {
  if (object_ == nullptr) return nullptr;
  auto it = object_->find(key);
  if (it == object_->end() || it->is_null()) return nullptr;
  return &*it;
}

std::string ObjectReader::Path(std::string_view key) const {
  return path_.empty() ? std::string(key) : fmt::format("{}.{}", path_, key);
}

void ObjectReader::Fail(std::string_view key, std::string_view what) {
  if (status_) status_ = errors::Fail(fmt::format("{}: {}", Path(key), what));
}

// Hands `ok` back so that callers can test and report in one condition; `v` serves only to name
// the kind that was found.
bool ObjectReader::Expect(std::string_view key, const Json& v, bool ok, std::string_view expected) {
  if (!ok) Fail(key, fmt::format("expected {}, found {}", expected, JsonKindName(v)));
  return ok;
}

void ObjectReader::String(std::string_view key, std::string* out) {
  // Cleared before the status check, so that after an earlier fault no old value stays in the
  // output.
  out->clear();
  if (!status_) return;
  const Json* v = Member(key);
  if (v != nullptr && Expect(key, *v, v->is_string(), "a string")) *out = v->get<std::string>();
}

namespace {

// An integer in [lo, hi]; floats are refused even when whole, as the wire form never has them.
std::optional<std::int64_t> IntegerIn(const Json& v, std::int64_t lo, std::int64_t hi) {
  // is_number_integer() is also true for unsigned values, hence the second test. The parser stores
  // non-negative integers as unsigned, so this branch mostly sees negative ones.
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    auto n = v.get<std::int64_t>();
    if (n >= lo && n <= hi) return n;
  } else if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    // Compared as unsigned, so a value above the signed range cannot wrap to a negative one. For a
    // 32-bit read, 2147483648 exceeds hi = 2147483647 and is refused. The lower bound needs no
    // test because both callers pass a negative lo.
    if (n <= static_cast<std::uint64_t>(hi)) return static_cast<std::int64_t>(n);
  }
  return std::nullopt;
}

}  // namespace

void ObjectReader::Int32(std::string_view key, std::int32_t* out) {
  *out = 0;
  if (!status_) return;
  const Json* v = Member(key);
  if (v == nullptr) return;
  auto n = IntegerIn(*v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
  if (Expect(key, *v, n.has_value(), "a 32-bit integer")) *out = static_cast<std::int32_t>(*n);
}

void ObjectReader::Int64(std::string_view key, std::int64_t* out) {
  std::optional<std::int64_t> n;
  // Absent, null and faulty all leave `n` unset and so become 0; only status() tells a fault from
  // the rest.
  OptionalInt64(key, &n);
  *out = n.value_or(0);
}

void ObjectReader::OptionalInt64(std::string_view key, std::optional<std::int64_t>* out) {
  out->reset();
  if (!status_) return;
  const Json* v = Member(key);
  if (v == nullptr) return;
  auto n = IntegerIn(*v, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
  if (Expect(key, *v, n.has_value(), "a 64-bit integer")) *out = n;
}

void ObjectReader::OptionalBool(std::string_view key, std::optional<bool>* out) {
  out->reset();
  if (!status_) return;
  const Json* v = Member(key);
  if (v != nullptr && Expect(key, *v, v->is_boolean(), "a boolean")) *out = v->get<bool>();
}

void ObjectReader::Time(std::string_view key, std::optional<text::TimePoint>* out) {
  out->reset();
  if (!status_) return;
  const Json* v = Member(key);
  if (v == nullptr || !Expect(key, *v, v->is_string(), "an RFC 3339 time string")) return;
  auto t = text::ParseRFC3339(v->get<std::string>());
  if (!t) {
    // A string of the right type can still fail to parse; the parser's own message then follows
    // the member's path.
    Fail(key, t.error().message());
    return;
  }
  *out = *t;
}

void ObjectReader::Checked(std::string_view key, std::string_view expected, bool (*check)(const Json&),
                           std::optional<Json>* out) {
  out->reset();
  if (!status_) return;
  const Json* v = Member(key);
  // The value is copied, so the result does not depend on the source tree staying alive.
  if (v != nullptr && Expect(key, *v, check(*v), expected)) *out = *v;
}

void ObjectReader::OpaqueObject(std::string_view key, std::optional<Json>* out) {
  Checked(
      key, "an object", [](const Json& v) { return v.is_object(); }, out);
}

void ObjectReader::OpaqueObjectArray(std::string_view key, std::vector<Json>* out) {
  out->clear();
  if (!status_) return;
  const Json* v = Member(key);
  if (v == nullptr || !Expect(key, *v, v->is_array(), "an array")) return;
  for (std::size_t i = 0; i < v->size(); ++i) {
    const Json& item = (*v)[i];
    if (!item.is_object()) {
      // The index becomes part of the key: a string at position 1 of "volumes" under "spec" is
      // reported at "spec.volumes[1]".
      Fail(fmt::format("{}[{}]", key, i), fmt::format("expected an object, found {}", JsonKindName(item)));
      // Drops the items already copied, so a fault never leaves a partial array.
      out->clear();
      return;
    }
    out->push_back(item);
  }
}

void PutString(Json& j, const char* key, const std::string& value) {
  if (!value.empty()) j[key] = value;
}

void PutInt(Json& j, const char* key, std::int64_t value) {
  if (value != 0) j[key] = value;
}

void PutTime(Json& j, const char* key, const std::optional<text::TimePoint>& value) {
  // Written even when unset, unlike the other Put functions; the null reads back as unset through
  // Time.
  j[key] = value ? Json(text::FormatRFC3339UTC(*value)) : Json(nullptr);
}

void PutArray(Json& j, const char* key, const std::vector<Json>& items) {
  if (!items.empty()) j[key] = items;
}

}  // namespace orx::api::v1alpha2::common
