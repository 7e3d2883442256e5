// Object metadata: the members the plugin uses are typed, the other standard ones round-trip.
#include "api/v1alpha2/object_meta.h"

#include <gtest/gtest.h>

#include "platform/text/json.h"

namespace orx::api::v1alpha2 {
namespace {

// Checks how object metadata is read and written, one test on the order and omission of members
// and one on their types. Bodies are parsed and passed to FromJson under the path "metadata",
// which is why the expected messages start with that word. Json::parse throws on malformed text,
// so the bodies must be valid JSON and only type faults come back as errors.
errors::Result<ObjectMeta> DecodeMeta(const char* text) {
  ObjectMeta meta;
  auto ok = FromJson(Json::parse(text), "metadata", &meta);
  if (!ok) return errors::Fail(ok.error());
  return meta;
}

TEST(ObjectMeta, StandardMembersRoundTripInTheStandardOrder) {
  // Given out of order, with members outside the standard set and empty forms that are dropped.
  auto meta = DecodeMeta(R"({"managedFields":[{"manager":"m"}],"finalizers":["f"],"labels":{"app":"web"},
      "annotations":{},"ownerReferences":[{"kind":"X","name":"o"}],"deletionGracePeriodSeconds":0,
      "deletionTimestamp":"2025-01-01T01:00:00+01:00","generation":0,"selfLink":"/s","unknown":1,
      "creationTimestamp":"2024-12-31T23:00:00Z","resourceVersion":"7","uid":"u","namespace":"ns",
      "generateName":"g-","name":"n"})");
  ASSERT_TRUE(meta.has_value()) << meta.error().message();
  // Compared as text, so member order counts. The zero grace period stays because its shape keeps
  // a set zero, while the zero generation is dropped. 01:00 at +01:00 comes out as 00:00Z.
  EXPECT_EQ(text::JsonCompact(ToJson(*meta)),
            R"({"name":"n","generateName":"g-","namespace":"ns","selfLink":"/s","uid":"u","resourceVersion":"7",)"
            R"("creationTimestamp":"2024-12-31T23:00:00Z","deletionTimestamp":"2025-01-01T00:00:00Z",)"
            R"("deletionGracePeriodSeconds":0,"labels":{"app":"web"},"ownerReferences":[{"kind":"X","name":"o"}],)"
            R"("finalizers":["f"],"managedFields":[{"manager":"m"}]})");
}

TEST(ObjectMeta, StandardMembersAreTypeChecked) {
  struct Case {
    const char* body;
    const char* want;
  };
  // The check on a map or array covers the whole value, so {"a":1} is reported at
  // "metadata.labels" as "found an object", without naming the entry "a".
  const Case cases[] = {
      {R"({"labels":{"a":1}})", "metadata.labels: expected an object of strings, found an object"},
      {R"({"labels":["a"]})", "metadata.labels: expected an object of strings, found an array"},
      {R"({"finalizers":[1]})", "metadata.finalizers: expected an array of strings, found an array"},
      {R"({"ownerReferences":["o"]})", "metadata.ownerReferences: expected an array of objects, found an array"},
      {R"({"generation":"1"})", "metadata.generation: expected a 64-bit integer, found a string"},
      {R"({"deletionTimestamp":"soon"})", "metadata.deletionTimestamp: parsing time \"soon\" as RFC 3339"},
      {R"({"creationTimestamp":true})",
       "metadata.creationTimestamp: expected an RFC 3339 time string, found a boolean"},
      {R"({"selfLink":{}})", "metadata.selfLink: expected a string, found an object"},
  };
  for (const auto& c : cases) {
    auto meta = DecodeMeta(c.body);
    ASSERT_FALSE(meta.has_value()) << c.body;
    // A substring match, which lets the message carry more text around the expected part, such as
    // details of a failed time parse.
    EXPECT_NE(meta.error().message().find(c.want), std::string::npos) << meta.error().message();
  }
}

}  // namespace
}  // namespace orx::api::v1alpha2
