// The members every object of the group shares: kind, apiVersion, metadata, spec and status.
#pragma once

#include "api/v1alpha2/object_meta.h"

namespace orx::api::v1alpha2 {

// kind and apiVersion first and left out when empty; metadata, spec and status always written.
template <class Form, class Object>
void EnvelopeMembers(Form& f, Object& object) {
  f.String("kind", &object.kind);
  f.String("apiVersion", &object.api_version);
  f.Record("metadata", &object.metadata);
  f.Record("spec", &object.spec);
  f.Record("status", &object.status);
}

}  // namespace orx::api::v1alpha2
