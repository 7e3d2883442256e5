// The wire form of the web console request and its list.
#include "api/v1alpha2/web_console_request.h"

#include <gtest/gtest.h>

#include "api/v1alpha2/codec.h"

namespace orx::api::v1alpha2 {
namespace {

// The whole string is compared, so this pins member order as well as content. Metadata's unset
// name and uid are left out, while the unset creationTimestamp and expiryTime still appear as
// null.
TEST(WebConsoleRequest, ANewRequestEncodesExactlyItsSetMembersInOrder) {
  VirtualMachineWebConsoleRequest request;
  request.metadata.generate_name = "vm1-";
  request.metadata.namespace_ = "ns";
  request.spec.name = "vm1";
  request.spec.public_key = "-----BEGIN PUBLIC KEY-----\n<k>\n";
  EXPECT_EQ(Encode(request), R"({"kind":"VirtualMachineWebConsoleRequest","apiVersion":"vm.orx.dev/v1alpha2",)"
                             R"("metadata":{"generateName":"vm1-","namespace":"ns","creationTimestamp":null},)"
                             R"("spec":{"name":"vm1","publicKey":"-----BEGIN PUBLIC KEY-----\n\u003ck\u003e\n"},)"
                             R"("status":{"expiryTime":null}})");
}

TEST(WebConsoleRequest, SpecMembersAreWrittenEvenWhenEmpty) {
  VirtualMachineWebConsoleRequest request;
  // Both members start out filled by their default initializers, so they must be cleared to show
  // that empty ones are dropped while the spec's empty strings stay.
  request.kind.clear();
  request.api_version.clear();
  EXPECT_EQ(
      Encode(request),
      R"({"metadata":{"creationTimestamp":null},"spec":{"name":"","publicKey":""},"status":{"expiryTime":null}})");
}

TEST(WebConsoleRequest, DecodesTheClustersAnswer) {
  // The unknown somethingNew, an object rather than a plain value, must be skipped without failing
  // the decoding.
  auto request = Decode<VirtualMachineWebConsoleRequest>(R"({
    "kind": "VirtualMachineWebConsoleRequest", "apiVersion": "vm.orx.dev/v1alpha2",
    "metadata": {"name": "vm1-abcde", "namespace": "ns", "uid": "u-1", "resourceVersion": "42",
                 "creationTimestamp": "2025-01-31T13:00:00Z", "somethingNew": {"x": 1}},
    "spec": {"name": "vm1", "publicKey": "pem"},
    "status": {"response": "Y2lwaGVy", "expiryTime": "2025-01-31T14:05:09.5+01:00", "proxyAddr": "proxy:443"}})");
  ASSERT_TRUE(request.has_value()) << request.error().message();
  EXPECT_EQ(request->metadata.name, "vm1-abcde");
  EXPECT_EQ(request->metadata.uid, "u-1");
  EXPECT_EQ(request->metadata.resource_version, "42");
  EXPECT_EQ(request->status.response, "Y2lwaGVy");
  // 14:05:09.5 at +01:00 is 13:05:09.5 in UTC, and formatting drops the half second.
  EXPECT_EQ(text::FormatRFC3339UTC(*request->status.expiry_time), "2025-01-31T13:05:09Z");
  EXPECT_EQ(request->status.proxy_addr, "proxy:443");
  // Times are written back in UTC with whole seconds; unknown members are not kept.
  EXPECT_EQ(Encode(request->status),
            R"({"response":"Y2lwaGVy","expiryTime":"2025-01-31T13:05:09Z","proxyAddr":"proxy:443"})");
}

// A null time, a null status and a missing status must all give the same result as a
// default-constructed status.
TEST(WebConsoleRequest, AnIncompleteStatusDecodesToEmptyMembers) {
  for (const char* body : {R"({"status": {"expiryTime": null}})", R"({"status": null})", R"({})"}) {
    auto request = Decode<VirtualMachineWebConsoleRequest>(body);
    ASSERT_TRUE(request.has_value()) << body << ": " << request.error().message();
    EXPECT_EQ(request->status, VirtualMachineWebConsoleRequestStatus{}) << body;
    // A default-constructed request has its kind filled in, so this shows that decoding does not
    // leave that default in place when the body names no kind.
    EXPECT_EQ(request->kind, "") << "an absent kind reads as empty";
  }
}

TEST(WebConsoleRequest, WrongTypesFailTheWholeDecoding) {
  struct Case {
    const char* body;
    const char* want;
  };
  // Each expected message starts with the dotted path of the offending member. When the top-level
  // value itself is wrong, as with [], there is no path.
  const Case cases[] = {
      {R"({"spec": {"name": 7}})", "spec.name: expected a string, found a number"},
      {R"({"status": {"expiryTime": "tomorrow"}})", "status.expiryTime: parsing time \"tomorrow\" as RFC 3339"},
      {R"({"status": {"expiryTime": 1700000000}})",
       "status.expiryTime: expected an RFC 3339 time string, found a number"},
      {R"({"metadata": {"resourceVersion": 42}})", "metadata.resourceVersion: expected a string, found a number"},
      {R"({"metadata": []})", "metadata: expected an object, found an array"},
      {R"([])", "expected an object, found an array"},
      {R"({"spec": )", "invalid JSON: "},
  };
  for (const auto& c : cases) {
    auto request = Decode<VirtualMachineWebConsoleRequest>(c.body);
    ASSERT_FALSE(request.has_value()) << c.body;
    // A substring search, because the truncated body's case gives only the "invalid JSON: " prefix
    // and leaves the parser's own detail open.
    EXPECT_NE(request.error().message().find(c.want), std::string::npos) << request.error().message();
  }
}

TEST(WebConsoleRequest, DeeplyNestedBodiesAreRefused) {
  // The brackets balance, so the refusal comes from the depth, far past the limit of 512, and not
  // from broken syntax.
  std::string body = R"({"metadata": {"labels": )" + std::string(100'000, '[') + std::string(100'000, ']') + "}}";
  auto request = Decode<VirtualMachineWebConsoleRequest>(body);
  ASSERT_FALSE(request.has_value());
  EXPECT_EQ(request.error().message(), "invalid JSON: nesting deeper than 512 levels");
}

TEST(WebConsoleRequestList, ItemsAreAlwaysWrittenAndNullStaysDistinctFromEmpty) {
  VirtualMachineWebConsoleRequestList list;
  list.metadata.resource_version = "9";
  // A count of zero is still written, unlike the list's empty continue_, which is left out of the
  // expected text.
  list.metadata.remaining_item_count = 0;
  EXPECT_EQ(Encode(list), R"({"kind":"VirtualMachineWebConsoleRequestList","apiVersion":"vm.orx.dev/v1alpha2",)"
                          R"("metadata":{"resourceVersion":"9","remainingItemCount":0},"items":null})");
  // Engages the optional with an empty vector, which turns the encoding from null into [].
  list.items.emplace();
  EXPECT_NE(Encode(list).find(R"("items":[])"), std::string::npos);

  auto absent = Decode<VirtualMachineWebConsoleRequestList>(R"({"items": null})");
  ASSERT_TRUE(absent.has_value());
  EXPECT_FALSE(absent->items.has_value());
  auto two = Decode<VirtualMachineWebConsoleRequestList>(
      R"({"metadata": {"continue": "c"}, "items": [{"spec": {"name": "a"}}, {"spec": {"name": "b"}}]})");
  ASSERT_TRUE(two.has_value()) << two.error().message();
  // Stops the test here on a wrong size, since the next check indexes element 1.
  ASSERT_EQ(two->items->size(), 2u);
  EXPECT_EQ((*two->items)[1].spec.name, "b");
  EXPECT_EQ(two->metadata.continue_, "c");

  // The error path carries the element's index as well as the member names, so a bad item can be
  // found in a long list.
  auto bad = Decode<VirtualMachineWebConsoleRequestList>(R"({"items": [{"spec": {"publicKey": false}}]})");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message(), "items[0].spec.publicKey: expected a string, found a boolean");
  // Null is accepted for items, but an object is not taken as an empty or single-item list.
  auto not_array = Decode<VirtualMachineWebConsoleRequestList>(R"({"items": {}})");
  ASSERT_FALSE(not_array.has_value());
  EXPECT_EQ(not_array.error().message(), "items: expected an array, found an object");
}

}  // namespace
}  // namespace orx::api::v1alpha2
