// The members every object of the group shares: kind, apiVersion, metadata, spec and status.
#pragma once

#include "api/v1alpha2/common/json_fields.h"
#include "api/v1alpha2/object_meta.h"

namespace orx::api::v1alpha2 {

// kind and apiVersion first and left out when empty; metadata, spec and status always written.
template <class Object>
Json EnvelopeToJson(const Object& object) {
  Json j = Json::object();
  common::PutString(j, "kind", object.kind);
  common::PutString(j, "apiVersion", object.api_version);
  j["metadata"] = ToJson(object.metadata);
  j["spec"] = ToJson(object.spec);
  j["status"] = ToJson(object.status);
  return j;
}

template <class Object>
errors::Status EnvelopeFromJson(const Json& value, const std::string& path, Object* out) {
  common::ObjectReader r(value, path);
  r.String("kind", &out->kind);
  r.String("apiVersion", &out->api_version);
  r.Record("metadata", &out->metadata);
  r.Record("spec", &out->spec);
  r.Record("status", &out->status);
  return r.status();
}

}  // namespace orx::api::v1alpha2
