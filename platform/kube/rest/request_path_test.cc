// Request paths, refused path segments, and errors from API server answers.
#include "platform/kube/rest/request_path.h"

#include <gtest/gtest.h>

#include "platform/kube/client/resource_query.h"
#include "platform/kube/rest/api_errors.h"

namespace orx::kube::rest {
namespace {

// Each expectation compares the whole path, so the order of parts, the lower-casing and the
// escaping are pinned together. The result of Build is dereferenced at once, which presumes that
// the chain holds no fault.
TEST(RequestPath, BuildsTheStandardPaths) {
  EXPECT_EQ(*RequestPath()
                 .Prefix({"/apis/vm.orx.dev", "v1alpha2"})
                 .Namespace("team")
                 .Resource("VirtualMachineWebConsoleRequests")
                 .Build(),
            "/apis/vm.orx.dev/v1alpha2/namespaces/team/virtualmachinewebconsolerequests");
  EXPECT_EQ(*RequestPath()
                 .Prefix({"/apis/vm.orx.dev", "v1alpha2"})
                 .Namespace("team")
                 .Resource("virtualmachines")
                 .Name("vm-1")
                 .Build(),
            "/apis/vm.orx.dev/v1alpha2/namespaces/team/virtualmachines/vm-1");
  // With a prefix alone nothing is appended, not even a trailing slash.
  EXPECT_EQ(*RequestPath().Prefix({"/api"}).Build(), "/api");
  // The doubled slashes fall away, "." is dropped and ".." removes the first "v1", which leaves
  // "/api/v1"; the resource is then lower-cased.
  EXPECT_EQ(*RequestPath().Prefix({"/api/", "./v1/../v1"}).Resource("Namespaces").Build(), "/api/v1/namespaces");
  // An empty namespace is no fault and drops the word "namespaces" along with the value.
  EXPECT_EQ(*RequestPath().Prefix({"/api/v1"}).Namespace("").Resource("pods").Build(), "/api/v1/pods");
  // Names are escaped as path segments; parameters are sorted and query-escaped.
  EXPECT_EQ(*RequestPath().Prefix({"/api/v1"}).Resource("pods").Name("a b?c#d:e@f").Build(),
            "/api/v1/pods/a%20b%3Fc%23d:e@f");
  // `watch` is added first but comes out last, because parameters are sorted by key. The selector
  // is escaped twice: NameFieldSelector puts a backslash before the "=" and "," of the name, and
  // the query encoding then turns "\=" into "%5C%3D" and "\," into "%5C%2C". The "=" after
  // metadata.name has no backslash and becomes plain "%3D".
  EXPECT_EQ(*RequestPath()
                 .Prefix({"/api/v1"})
                 .Resource("pods")
                 .Param("watch", "true")
                 .Param("fieldSelector", client::NameFieldSelector("x=y,z"))
                 .Build(),
            "/api/v1/pods?fieldSelector=metadata.name%3Dx%5C%3Dy%5C%2Cz&watch=true");
}

// Each row holds one bad part, namespace or name, beside a good one, because a path keeps only its
// first fault. "../%2e" is not equal to "..", so it gets past the whole-value test and fails on
// both characters, slash first.
TEST(RequestPath, RefusesNamesThatWouldChangeThePath) {
  struct Case {
    std::string ns, name;
    std::string want;
  } cases[] = {
      {"team", ".", "resource name may not be \".\""},
      {"team", "..", "resource name may not be \"..\""},
      {"team", "a/b", "resource name may not contain \"/\""},
      {"team", "50%", "resource name may not contain \"%\""},
      {"team", "../%2e", "resource name may not contain \"/\"; resource name may not contain \"%\""},
      {"team", "", "resource name may not be empty"},
      {"..", "vm", "namespace may not be \"..\""},
      {"a/b", "vm", "namespace may not contain \"/\""},
  };
  for (const auto& c : cases) {
    auto path = RequestPath().Prefix({"/api/v1"}).Namespace(c.ns).Resource("pods").Name(c.name).Build();
    // An ASSERT rather than an EXPECT, since the next line reads the error, which a successful
    // result does not have.
    ASSERT_FALSE(path) << c.name;
    EXPECT_EQ(path.error().message(), c.want);
  }
}

// The rows cover both sources of a message, a Status body and the generic texts. In the row with
// code "429" the code is a string, so it reads as absent and the answer's 403 stands. In the row
// with message ["x"] the message reads as absent, so the whole Status is passed over, its code 500
// included, and the error keeps 404.
TEST(ErrorFromResponse, StatusBodiesAndGenericTexts) {
  struct Case {
    transport::HttpResponse response;
    std::string resource, name;
    std::string want;
    int status;
  } cases[] = {
      {{403, "application/json",
        R"({"kind":"Status","apiVersion":"v1","status":"Failure","message":"virtualmachines \"a\" is forbidden: User \"x\" cannot get","reason":"Forbidden","code":403})"},
       "",
       "",
       "virtualmachines \"a\" is forbidden: User \"x\" cannot get",
       403},
      {{404, "application/json",
        R"({"kind":"Status","message":"virtualmachines \"a\" not found","reason":"NotFound","code":404})"},
       "virtualmachines",
       "a",
       "virtualmachines \"a\" not found",
       404},
      // A code of another form leaves the answer's own; a message of another form is none.
      {{403, "application/json", R"({"kind":"Status","message":"quota exceeded","code":"429"})"},
       "",
       "",
       "quota exceeded",
       403},
      {{404, "application/json", R"({"kind":"Status","message":["x"],"code":500})"},
       "",
       "",
       "the server could not find the requested resource",
       404},
      {{404, "text/html", "<html>nope</html>"}, "", "", "the server could not find the requested resource", 404},
      {{404, "", ""},
       "virtualmachines",
       "a",
       "the server could not find the requested resource (get virtualmachines a)",
       404},
      {{403, "text/plain; charset=utf-8", "  denied by policy \n"}, "", "", "denied by policy", 403},
      {{403, "application/json", "{garbage"}, "", "", "unknown", 403},
      {{401, "", ""}, "", "", "the server has asked for the client to provide credentials", 401},
      {{500, "text/plain", "boom"},
       "",
       "",
       "an error on the server (\"boom\") has prevented the request from succeeding",
       500},
      {{503, "", ""}, "", "", "the server is currently unable to handle the request", 503},
      {{302, "", ""}, "", "", "the server responded with the status code 302 but did not return more information", 302},
      {{500, "application/json", R"({"kind":"Status","message":""})"},
       "",
       "",
       "an error on the server (\"unknown\") has prevented the request from succeeding",
       500},
  };
  for (const auto& c : cases) {
    // The method goes in as "GET" while the wanted suffix says "get", which pins the lower-casing.
    // The row with both a resource and a Status message wants no suffix at all.
    auto err = ErrorFromResponse(c.response, "GET", c.resource, c.name);
    EXPECT_EQ(err.message(), c.want) << c.response.body;
    EXPECT_EQ(err.http_status(), c.status);
    // Comparing with the row's status tests both answers of the predicate: true for the 403 rows,
    // false for the others.
    EXPECT_EQ(IsForbidden(err), c.status == 403);
    EXPECT_EQ(IsNotFound(err), c.status == 404);
  }
}

}  // namespace
}  // namespace orx::kube::rest
