/*
 * One template names the three members for both directions, and the ReadJson and WriteJson
 * overloads choose by passing a reader or a writer, so names and order cannot differ.
 */
#include "api/v1alpha2/common/local_object_ref.h"

namespace orx::api::v1alpha2::common {

namespace {

template <class Form, class Ref>
void Members(Form& f, Ref& ref) {
  f.String("apiVersion", &ref.api_version, text::WhenEmpty::kWritten);
  f.String("kind", &ref.kind, text::WhenEmpty::kWritten);
  f.String("name", &ref.name, text::WhenEmpty::kWritten);
}

}  // namespace

void ReadJson(text::JsonRecordReader& r, LocalObjectRef* out) { Members(r, *out); }
void WriteJson(text::JsonRecordWriter& w, const LocalObjectRef& in) { Members(w, in); }

}  // namespace orx::api::v1alpha2::common
