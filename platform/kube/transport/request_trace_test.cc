/*
 * Checks the trace line and the URL masking with tables of inputs and the exact text expected for
 * each. The second test also formats a whole line, to show that the masking is applied there and
 * not just in the function called on its own.
 */
#include "platform/kube/transport/request_trace.h"

#include <gtest/gtest.h>

namespace orx::kube::transport {
namespace {

using std::chrono::milliseconds;

// 418 is not in the phrase table, so that case covers the bare number.
TEST(RequestTraceTest, LineHasTheStandardClientsForm) {
  struct Case {
    RequestTrace trace;
    std::string line;
  } cases[] = {
      {{"GET", "https://10.0.0.1:6443/api?timeout=32s", 200, milliseconds(12)},
       "GET https://10.0.0.1:6443/api?timeout=32s 200 OK in 12 milliseconds"},
      {{"POST", "https://h/apis/g/v1/namespaces/a/r", 201, milliseconds(0)},
       "POST https://h/apis/g/v1/namespaces/a/r 201 Created in 0 milliseconds"},
      {{"GET", "https://h/x", 418, milliseconds(3)}, "GET https://h/x 418 in 3 milliseconds"},
      // No answer at all: the status is left empty, as the standard client leaves it.
      {{"GET", "https://h/x", 0, milliseconds(30001)}, "GET https://h/x  in 30001 milliseconds"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatRequestTrace(c.trace), c.line);
}

// A second '?' does not start a new query: in the "/k8s" case everything after "access_token=" is
// one value, so "/api?timeout=32s" vanishes behind the mask with it.
TEST(RequestTraceTest, OnlyTheAPIsOwnQueryValuesAreShown) {
  struct Case {
    const char* url;
    const char* shown;
  } cases[] = {
      {"https://h/apis/g/v/namespaces/a/r?fieldSelector=metadata.name%3Dx&resourceVersion=7&watch=true",
       "https://h/apis/g/v/namespaces/a/r?fieldSelector=metadata.name%3Dx&resourceVersion=7&watch=true"},
      {"https://h/k8s?access_token=s3cret/api?timeout=32s", "https://h/k8s?access_token=xxxxx"},
      {"https://h/p?token=a&limit=5&sig=b", "https://h/p?token=xxxxx&limit=5&sig=xxxxx"},
      {"https://h/p?s3cret&watch", "https://h/p?xxxxx&watch"},
      {"https://h/p?limit=1#s3cret", "https://h/p?limit=1#xxxxx"},
      {"https://h/p?", "https://h/p?"},
      {"https://h/p", "https://h/p"},
  };
  // The input is printed on failure, since the expected text alone may not tell which case broke.
  for (const auto& c : cases) EXPECT_EQ(MaskForeignQueryValues(c.url), c.shown) << c.url;
  EXPECT_EQ(FormatRequestTrace({"GET", "https://h/p?key=s3cret", 200, milliseconds(1)}),
            "GET https://h/p?key=xxxxx 200 OK in 1 milliseconds");
}

}  // namespace
}  // namespace orx::kube::transport
