// Whole resources to and from their JSON text.
#pragma once

#include <string>
#include <string_view>

#include "api/v1alpha2/common/json_fields.h"
#include "platform/text/json.h"

namespace orx::api::v1alpha2 {

// The compact wire text, members in their declared order.
template <class Object>
std::string Encode(const Object& object) {
  return text::JsonCompact(ToJson(object));
}

// Fails when the text is not JSON, nests too deep, or a declared member has the wrong type;
// the message names the member ("spec.powerState: expected a string, found a number").
template <class Object>
errors::Result<Object> Decode(std::string_view text) {
  auto json = common::ParseJson(text);
  if (!json) return errors::Fail(json.error());
  Object object;
  if (auto ok = FromJson(*json, "", &object); !ok) return errors::Fail(ok.error());
  return object;
}

}  // namespace orx::api::v1alpha2
