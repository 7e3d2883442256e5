// The status of a watched request: taken whole or not at all, with the line that says which
// member stopped it.
#include "cmd/plugin/vm/console_request.h"

#include <gtest/gtest.h>

#include <sstream>

#include "api/v1alpha2/codec.h"
#include "runtime/log/log.h"
#include "runtime/log/threshold.h"

namespace orx::vm {
namespace {

// Each case feeds one object to getWcrStatusObject and checks the status it returns together with
// what it logs.
TEST(ConsoleAnswer, TheStatusIsTakenWholeAndTheFirstMemberMissingIsNamed) {
  // One hour ahead of UTC: 13:00 at +01:00 is expected back as 12:00Z, which shows that the time
  // was parsed and not copied as text.
  constexpr const char* kTime = R"("expiryTime":"2025-01-31T13:00:00+01:00")";
  struct Case {
    std::string object;
    // An empty status is written as {"expiryTime":null}: empty texts are left out, while a missing
    // time is written as null.
    std::string status;  // as written back
    // The first is compared whole, the second only as the beginning of the error output.
    std::string out, err;
  } cases[] = {
      {R"({"status":{"response":"r",)" + std::string(kTime) + R"(,"proxyAddr":"p:443"}})",
       R"({"response":"r","expiryTime":"2025-01-31T12:00:00Z","proxyAddr":"p:443"})", "", ""},
      {R"({})", R"({"expiryTime":null})", "status field is not set in the given WebConsoleRequest object\n", ""},
      {R"({"status":"done"})", R"({"expiryTime":null})",
       "status field is not set in the given WebConsoleRequest object\n", ""},
      {R"({"status":{)" + std::string(kTime) + "}}", R"({"expiryTime":null})",
       "response field is not set in the given WebConsoleRequest object\n", ""},
      {R"({"status":{"response":7,)" + std::string(kTime) + "}}", R"({"expiryTime":null})",
       "response field is not set in the given WebConsoleRequest object\n", ""},
      {R"({"status":{"response":"r","expiryTime":null}})", R"({"expiryTime":null})",
       "expiryTime field is not set in the given WebConsoleRequest object\n", ""},
      {R"({"status":{"response":"r","expiryTime":1700000000}})", R"({"expiryTime":null})",
       "expiryTime field is not set in the given WebConsoleRequest object\n", ""},
      {R"({"status":{"response":"r","expiryTime":"soon"}})", R"({"expiryTime":null})", "",
       "[x] Failed to parse expiryTime field: parsing time \"soon\" as RFC 3339: "},
      // An empty response is there: the status is taken, and counts as incomplete later.
      {R"({"status":{"response":"",)" + std::string(kTime) + R"(,"proxyAddr":"p"}})",
       R"({"expiryTime":"2025-01-31T12:00:00Z","proxyAddr":"p"})", "", ""},
      {R"({"status":{"response":"r",)" + std::string(kTime) + "}}",
       R"({"response":"r","expiryTime":"2025-01-31T12:00:00Z"})",
       "proxyAddr field is not set in the given WebConsoleRequest object, continuing\n", ""},
      {R"({"status":{"response":"r",)" + std::string(kTime) + R"(,"proxyAddr":["p"]}})",
       R"({"response":"r","expiryTime":"2025-01-31T12:00:00Z"})",
       "proxyAddr field is not set in the given WebConsoleRequest object, continuing\n", ""},
  };
  std::ostringstream out, err;
  log::PackageWriter().SetStdout(&out);
  log::PackageWriter().SetStderr(&err);
  // High enough for the detail and failure lines that the cases expect.
  log::SetVerbosity(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.object);
    // Both buffers are emptied for each case, or lines of the previous one would be compared
    // again.
    out.str("");
    err.str("");
    auto status = getWcrStatusObject(nlohmann::json::parse(c.object));
    EXPECT_EQ(api::v1alpha2::Encode(status), c.status);
    EXPECT_EQ(out.str(), c.out);
    // An empty prefix matches any text, so the second half is needed: a stray error line in a case
    // that expects none makes the two empty() results differ.
    EXPECT_TRUE(err.str().starts_with(c.err) && (c.err.empty() == err.str().empty())) << err.str();
  }
  // Verbosity and writers are shared by the whole process, so later tests would inherit them.
  log::SetVerbosity(log::defaultLogThreshold);
  // The writer holds pointers to the local streams and must let go of them before they are
  // destroyed at the end of the test.
  log::PackageWriter().SetStdout(nullptr);
  log::PackageWriter().SetStderr(nullptr);
}

}  // namespace
}  // namespace orx::vm
