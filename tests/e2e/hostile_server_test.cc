// A cluster that floods, stalls or throttles: every run ends within its limits, with the URL or a
// clear error. The limits are shortened through ORX_VM_TEST_LIMITS so that no test sits out the
// real ones; the run's own time limit only catches a hang.
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>

#include "tests/e2e/e2e_helpers.h"

namespace orx::e2e {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

RunResult RunLimited(const DevCluster& cluster, std::vector<std::string> args, const std::string& limits) {
  args.insert(args.begin(), BinPath("vm"));
  return RunProgram(
      RunOptions(std::move(args)).Env(cluster.ClientEnv()).SetEnv("ORX_VM_TEST_LIMITS", limits).Timeout(60s));
}

long CountRequests(const DevCluster& cluster, const std::string& method_and_target_part) {
  auto log = cluster.RequestLog();
  return std::count_if(log.begin(), log.end(),
                       [&](const std::string& line) { return line.find(method_and_target_part) != std::string::npos; });
}

TEST(HostileServer, AFloodOfWatchEventsEndsAtTheWaitLimit) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1", "PoweredOn", {"flood", "no-answer"}}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  auto run = RunLimited(cluster, {"web-console", "web-1"}, "watch=1s");
  ASSERT_FALSE(run.timed_out) << run.Describe();
  EXPECT_EQ(run.exit_code, 1) << run.Describe();
  EXPECT_THAT(run.err, ::testing::ContainsRegex(
                           "\nError: timed out waiting for WebConsoleRequest web-1-[a-z0-9]{5} to be processed\n"));
}

// A compressed watch: its limits hold for the bytes after decompression, however few came over
// the wire, and a well-behaved compressed watch still brings the answer.
TEST(HostileServer, ACompressedWatchKeepsItsLimits) {
  struct Case {
    std::vector<std::string> faults;
    int exit_code;
    std::string out_or_err;  // part of standard output (exit 0) or the "Error: " line
  } cases[] = {
      {{"gzip-watch"}, 0, "WebConsole URL: https://127.0.0.1/vm/web-console?"},
      {{"gzip-watch", "blank-flood", "no-answer"},
       1,
       "\nError: timed out waiting for WebConsoleRequest web-1-[a-z0-9]{5} to be processed\n"},
      {{"gzip-watch", "flood", "no-answer"},
       1,
       "\nError: timed out waiting for WebConsoleRequest web-1-[a-z0-9]{5} to be processed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.faults));
    DevCluster cluster(DevClusterOptions().Machines({{"web-1", "PoweredOn", c.faults}}));
    ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
    auto run = RunLimited(cluster, {"web-console", "web-1"}, "watch=2s");
    ASSERT_FALSE(run.timed_out) << run.Describe();
    EXPECT_EQ(run.exit_code, c.exit_code) << run.Describe();
    if (c.exit_code == 0) {
      EXPECT_THAT(run.out, HasSubstr(c.out_or_err));
    } else {
      EXPECT_THAT(run.err, ::testing::ContainsRegex(c.out_or_err));
    }
  }
}

TEST(HostileServer, ARequestTheServerNeverAnswersFailsAtTheStallLimit) {
  struct Case {
    std::string fault;
    std::string error;  // part of the "Error: " line
  } cases[] = {
      {"stall:machine-get",
       "/apis/vm.orx.dev/v1alpha2/namespaces/default/virtualmachines/web-1\": the server sent nothing for 1s"},
      // The creation's failure has its own fixed message.
      {"stall:request-post", "Error: Failed to create WebConsoleRequest resource"},
      {"stall:discovery", "/api?timeout=32s\": the server sent nothing for 1s"},
      {"stall:watch", "watch=true\": the server sent nothing for 1s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}).Faults({c.fault}));
    ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
    auto run = RunLimited(cluster, {"web-console", "web-1", "--verbose", "4"}, "stall=1s");
    ASSERT_FALSE(run.timed_out) << run.Describe();
    EXPECT_EQ(run.exit_code, 1) << run.Describe();
    EXPECT_THAT(run.err, HasSubstr(c.error));
  }
}

TEST(HostileServer, CompletionOffersNothingWhenTheClusterStalls) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}).Faults({"stall:machine-list"}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  auto run = RunLimited(cluster, {"__complete", "web-console", ""}, "completion=1s");
  ASSERT_FALSE(run.timed_out) << run.Describe();
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_THAT(run.out, Not(HasSubstr("web-1")));
  EXPECT_EQ(CountRequests(cluster, "GET /apis/vm.orx.dev/v1alpha2/namespaces/default/virtualmachines"), 1);
}

TEST(HostileServer, ThrottledRequestsAreSentAgainAfterTheWaitTheServerAskedFor) {
  struct Case {
    std::vector<std::string> faults;
    std::string request;  // in the request log
    long sent;            // times it reached the server
    int exit_code;
    std::string notice;  // part of a "[!] " line, or empty for none
  } cases[] = {
      {{"throttle:machine-get"},
       "GET /apis/vm.orx.dev/v1alpha2/namespaces/default/virtualmachines/web-1",
       2,
       0,
       "[!] The server answered 429 to GET https://127.0.0.1:"},
      {{"unavailable:machine-get"},
       "GET /apis/vm.orx.dev/v1alpha2/namespaces/default/virtualmachines/web-1",
       2,
       0,
       "/virtualmachines/web-1 and asked to wait 1s before retrying (retry 1 of at most 10)\n"},
      // A refused POST was not processed; one that failed otherwise may have been.
      {{"throttle:request-post"},
       "POST /apis/vm.orx.dev/v1alpha2/namespaces/default/virtualmachinewebconsolerequests",
       2,
       0,
       "[!] The server answered 429 to POST "},
      {{"unavailable:request-post"},
       "POST /apis/vm.orx.dev/v1alpha2/namespaces/default/virtualmachinewebconsolerequests",
       1,
       1,
       ""},
      // /api and /apis go out together; whichever comes first is refused and sent again.
      {{"throttle:discovery"}, "?timeout=32s", 3, 0, "[!] The server answered 429 to GET "},
      {{"throttle:watch"}, "watch=true", 2, 0, "[!] The server answered 429 to GET "},
      // Waits beyond the bounds are not made: the server's answer stands.
      {{"throttle:machine-get", "retry-after:100000"},
       "GET /apis/vm.orx.dev/v1alpha2/namespaces/default/virtualmachines/web-1",
       1,
       1,
       "asked to wait 27h46m40s before retrying; giving up, as that is longer than 10s\n"},
      {{"throttle:machine-get:100", "retry-after:0"},
       "GET /apis/vm.orx.dev/v1alpha2/namespaces/default/virtualmachines/web-1",
       11,
       1,
       "giving up after 10 retries and 0s of waiting\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faults.front() + " " + c.faults.back());
    DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}).Faults(c.faults));
    ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
    auto run = RunLimited(cluster, {"web-console", "web-1"}, "");
    ASSERT_FALSE(run.timed_out) << run.Describe();
    EXPECT_EQ(run.exit_code, c.exit_code) << run.Describe();
    EXPECT_EQ(CountRequests(cluster, c.request), c.sent);
    if (c.notice.empty()) {
      EXPECT_THAT(run.err, Not(HasSubstr("[!] ")));
    } else {
      EXPECT_THAT(run.err, HasSubstr(c.notice));
    }
    if (c.exit_code == 0) {
      EXPECT_THAT(run.out, HasSubstr("WebConsole URL: "));
    }
  }
}

TEST(HostileServer, AConsolePortAboveTheRangeIsNeverProbedAsAnotherPort) {
  // The cluster's port is the console host's plus 65536: wrapped, it would reach the console host.
  DevCluster cluster(DevClusterOptions().Machines({{"web-1", "PoweredOn", {"port-out-of-range"}}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  auto run = RunVm(cluster, {"web-console", "web-1"});
  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  std::string url = PrintedUrl(run.out);
  EXPECT_GT(std::stol(QueryParam(url, "port")), 65535) << url;
  EXPECT_EQ(QueryParam(url, "via"), "proxy") << url;
}

}  // namespace
}  // namespace orx::e2e
