// A reference to an object in the same namespace.
#pragma once

#include <string>

#include "api/v1alpha2/common/json_fields.h"

namespace orx::api::v1alpha2::common {

struct LocalObjectRef {
  std::string api_version;
  std::string kind;
  std::string name;

  bool operator==(const LocalObjectRef&) const = default;
};

// All three members are always written.
Json ToJson(const LocalObjectRef& ref);
errors::Status FromJson(const Json& value, const std::string& path, LocalObjectRef* out);

}  // namespace orx::api::v1alpha2::common
