// The standard metadata of objects and lists. The members the plugin uses are typed; the other
// standard members are kept as received (type-checked) and written back in the standard order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "api/v1alpha2/codec.h"
#include "platform/text/time.h"

namespace orx::api::v1alpha2 {

struct ObjectMeta {
  std::string name;
  std::string generate_name;
  std::string namespace_;
  std::string uid;
  std::string resource_version;
  std::optional<text::TimePoint> creation_timestamp;  // written as null when unset
  // selfLink, generation, deletionTimestamp, deletionGracePeriodSeconds, labels, annotations,
  // ownerReferences, finalizers and managedFields, when set.
  Json others = Json::object();

  bool operator==(const ObjectMeta&) const = default;
};

struct ListMeta {
  std::string self_link;
  std::string resource_version;
  std::string continue_;
  std::optional<std::int64_t> remaining_item_count;

  bool operator==(const ListMeta&) const = default;
};

void ReadJson(text::JsonRecordReader& r, ObjectMeta* out);
void WriteJson(text::JsonRecordWriter& w, const ObjectMeta& in);
void ReadJson(text::JsonRecordReader& r, ListMeta* out);
void WriteJson(text::JsonRecordWriter& w, const ListMeta& in);

}  // namespace orx::api::v1alpha2
