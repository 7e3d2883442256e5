#include "api/v1alpha2/common/local_object_ref.h"

namespace orx::api::v1alpha2::common {

Json ToJson(const LocalObjectRef& ref) {
  return Json{{"apiVersion", ref.api_version}, {"kind", ref.kind}, {"name", ref.name}};
}

errors::Status FromJson(const Json& value, const std::string& path, LocalObjectRef* out) {
  ObjectReader r(value, path);
  r.String("apiVersion", &out->api_version);
  r.String("kind", &out->kind);
  r.String("name", &out->name);
  return r.status();
}

}  // namespace orx::api::v1alpha2::common
