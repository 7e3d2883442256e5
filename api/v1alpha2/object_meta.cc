#include "api/v1alpha2/object_meta.h"

namespace orx::api::v1alpha2 {

namespace {

using common::ObjectReader;

// How one of the uninterpreted standard members is checked. A pointer member is written
// whenever it is set, zero included; the others are left out when empty.
enum class Shape { kString, kInt64, kInt64Pointer, kTime, kStringMap, kStringArray, kObjectArray };

struct OtherMember {
  const char* key;
  Shape shape;
};

constexpr OtherMember kOtherMembers[] = {
    {"selfLink", Shape::kString},
    {"generation", Shape::kInt64},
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
void ReadOther(ObjectReader& r, const OtherMember& m, Json* others) {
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

void PutOther(Json& j, const ObjectMeta& meta, const char* key) {
  auto it = meta.others.find(key);
  if (it != meta.others.end()) j[key] = *it;
}

}  // namespace

Json ToJson(const ObjectMeta& meta) {
  Json j = Json::object();
  common::PutString(j, "name", meta.name);
  common::PutString(j, "generateName", meta.generate_name);
  common::PutString(j, "namespace", meta.namespace_);
  PutOther(j, meta, "selfLink");
  common::PutString(j, "uid", meta.uid);
  common::PutString(j, "resourceVersion", meta.resource_version);
  PutOther(j, meta, "generation");
  common::PutTime(j, "creationTimestamp", meta.creation_timestamp);
  for (const char* key : {"deletionTimestamp", "deletionGracePeriodSeconds", "labels", "annotations", "ownerReferences",
                          "finalizers", "managedFields"}) {
    PutOther(j, meta, key);
  }
  return j;
}

errors::Status FromJson(const Json& value, const std::string& path, ObjectMeta* out) {
  ObjectReader r(value, path);
  r.String("name", &out->name);
  r.String("generateName", &out->generate_name);
  r.String("namespace", &out->namespace_);
  r.String("uid", &out->uid);
  r.String("resourceVersion", &out->resource_version);
  r.Time("creationTimestamp", &out->creation_timestamp);
  out->others = Json::object();
  for (const auto& m : kOtherMembers) ReadOther(r, m, &out->others);
  return r.status();
}

Json ToJson(const ListMeta& meta) {
  Json j = Json::object();
  common::PutString(j, "selfLink", meta.self_link);
  common::PutString(j, "resourceVersion", meta.resource_version);
  common::PutString(j, "continue", meta.continue_);
  if (meta.remaining_item_count) j["remainingItemCount"] = *meta.remaining_item_count;
  return j;
}

errors::Status FromJson(const Json& value, const std::string& path, ListMeta* out) {
  ObjectReader r(value, path);
  r.String("selfLink", &out->self_link);
  r.String("resourceVersion", &out->resource_version);
  r.String("continue", &out->continue_);
  r.OptionalInt64("remainingItemCount", &out->remaining_item_count);
  return r.status();
}

}  // namespace orx::api::v1alpha2
