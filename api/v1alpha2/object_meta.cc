#include "api/v1alpha2/object_meta.h"

namespace orx::api::v1alpha2 {

namespace {

using text::JsonRecordReader;
using text::JsonRecordWriter;

// How one of the uninterpreted standard members is checked. A pointer member is written
// whenever it is set, zero included; the others are left out when empty.
enum class Shape { kString, kInt64, kInt64Pointer, kTime, kStringMap, kStringArray, kObjectArray };

struct OtherMember {
  const char* key;
  Shape shape;
};

// Those that come after creationTimestamp, in the standard order.
constexpr OtherMember kLaterMembers[] = {
    {"deletionTimestamp", Shape::kTime},
    {"deletionGracePeriodSeconds", Shape::kInt64Pointer},
    {"labels", Shape::kStringMap},
    {"annotations", Shape::kStringMap},
    {"ownerReferences", Shape::kObjectArray},
    {"finalizers", Shape::kStringArray},
    {"managedFields", Shape::kObjectArray},
};

template <bool (Json::*Is)() const noexcept>
bool AllItems(const Json& v) {
  for (const auto& item : v) {
    if (!(item.*Is)()) return false;
  }
  return true;
}

bool IsStringMap(const Json& v) { return v.is_object() && AllItems<&Json::is_string>(v); }
bool IsStringArray(const Json& v) { return v.is_array() && AllItems<&Json::is_string>(v); }
bool IsObjectArray(const Json& v) { return v.is_array() && AllItems<&Json::is_object>(v); }

// Reads one member into `others`, dropping the empty forms that would not be written.
void Other(JsonRecordReader& r, const OtherMember& m, Json* others) {
  switch (m.shape) {
    case Shape::kString: {
      std::string s;
      r.String(m.key, &s);
      if (!s.empty()) (*others)[m.key] = s;
      return;
    }
    case Shape::kInt64:
    case Shape::kInt64Pointer: {
      std::optional<std::int64_t> n;
      r.OptionalInt64(m.key, &n);
      if (n && (*n != 0 || m.shape == Shape::kInt64Pointer)) (*others)[m.key] = *n;
      return;
    }
    case Shape::kTime: {
      std::optional<text::TimePoint> t;
      r.Time(m.key, &t);
      if (t) (*others)[m.key] = text::FormatRFC3339UTC(*t);
      return;
    }
    case Shape::kStringMap:
    case Shape::kStringArray:
    case Shape::kObjectArray: {
      std::optional<Json> v;
      if (m.shape == Shape::kStringMap) r.Checked(m.key, "an object of strings", IsStringMap, &v);
      if (m.shape == Shape::kStringArray) r.Checked(m.key, "an array of strings", IsStringArray, &v);
      if (m.shape == Shape::kObjectArray) r.Checked(m.key, "an array of objects", IsObjectArray, &v);
      if (v && !v->empty()) (*others)[m.key] = std::move(*v);
      return;
    }
  }
}

// Writes one member back as it was read.
void Other(JsonRecordWriter& w, const OtherMember& m, const Json* others) {
  if (auto it = others->find(m.key); it != others->end()) w.Put(m.key, *it);
}

// Every standard member in the standard order: the typed ones in their fields, the others in
// `others`.
template <class Form, class Meta>
void ObjectMetaMembers(Form& f, Meta& meta) {
  f.String("name", &meta.name);
  f.String("generateName", &meta.generate_name);
  f.String("namespace", &meta.namespace_);
  Other(f, {"selfLink", Shape::kString}, &meta.others);
  f.String("uid", &meta.uid);
  f.String("resourceVersion", &meta.resource_version);
  Other(f, {"generation", Shape::kInt64}, &meta.others);
  f.Time("creationTimestamp", &meta.creation_timestamp, text::WhenEmpty::kWritten);
  for (const OtherMember& m : kLaterMembers) Other(f, m, &meta.others);
}

template <class Form, class Meta>
void ListMetaMembers(Form& f, Meta& meta) {
  f.String("selfLink", &meta.self_link);
  f.String("resourceVersion", &meta.resource_version);
  f.String("continue", &meta.continue_);
  f.OptionalInt64("remainingItemCount", &meta.remaining_item_count);
}

}  // namespace

void ReadJson(JsonRecordReader& r, ObjectMeta* out) {
  out->others = Json::object();
  ObjectMetaMembers(r, *out);
}
void WriteJson(JsonRecordWriter& w, const ObjectMeta& in) { ObjectMetaMembers(w, in); }
void ReadJson(JsonRecordReader& r, ListMeta* out) { ListMetaMembers(r, *out); }
void WriteJson(JsonRecordWriter& w, const ListMeta& in) { ListMetaMembers(w, in); }

}  // namespace orx::api::v1alpha2
