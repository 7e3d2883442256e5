// A reference to an object in the same namespace.
#pragma once

#include <string>

#include "platform/text/json_record.h"

namespace orx::api::v1alpha2::common {

struct LocalObjectRef {
  std::string api_version;
  std::string kind;
  std::string name;

  bool operator==(const LocalObjectRef&) const = default;
};

// All three members are always written.
void ReadJson(text::JsonRecordReader& r, LocalObjectRef* out);
void WriteJson(text::JsonRecordWriter& w, const LocalObjectRef& in);

}  // namespace orx::api::v1alpha2::common
