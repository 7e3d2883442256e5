// web-console end to end: the real binary against the development cluster.
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <chrono>

#include "tests/e2e/e2e_helpers.h"

namespace orx::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

TEST(WebConsoleE2E, PrintsTheConsoleUrlAndItsExpiry) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  auto run = RunVm(cluster, {"web-console", "web-1"});
  ASSERT_EQ(run.exit_code, 0) << run.Describe();

  EXPECT_EQ(run.err, "[i] Successfully set up kube config\n[i] Successfully generated a public/private key pair\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      run.out, m,
      std::regex("Successfully posted a new WebConsoleRequest resource in K8s cluster\n"
                 "Successfully created a new WebConsoleRequest '(web-1-[a-z0-9]{5})' in namespace 'default'\n"
                 "Waiting for the above WebConsoleRequest to be processed...\n"
                 "WebConsole URL: (https://127\\.0\\.0\\.1/vm/web-console\\?[^\n]+)\n"
                 "This URL is for one-time use and will expire at "
                 "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d) \\(in about (4m5\\ds|5m0s)\\)\n")))
      << run.out;
  std::string url = m[2];
  EXPECT_THAT(url, MatchesRegex("https://127\\.0\\.0\\.1/vm/web-console\\?host=127\\.0\\.0\\.1&namespace=default"
                                "&port=[0-9]+&ticket=[A-Za-z0-9_.~%+-]+&uuid=[0-9a-f-]{36}"));
  EXPECT_THAT(url, Not(HasSubstr("via=")));  // the console host answered the probe
}

TEST(WebConsoleE2E, ShortOutputKeepsOnlyThePostAndTheUrl) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  auto run = RunVm(cluster, {"web-console", "--short", "web-1"});
  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_THAT(run.out, MatchesRegex("Successfully posted a new WebConsoleRequest resource in K8s cluster\n"
                                    "WebConsole URL: https://127\\.0\\.0\\.1/vm/web-console\\?[^\n]+\n"));
}

TEST(WebConsoleE2E, VerboseFiveShowsTheDetailLines) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  auto run = RunVm(cluster, {"web-console", "web-1", "--verbose", "5"});
  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  for (const char* line :
       {"apiServerAddr from the current kube config:127.0.0.1\n", "namespace from the current kube config:default\n",
        "Executing web console request for VM \"web-1\"\n", "Public key: -----BEGIN PUBLIC KEY-----\n",
        "Received a watch event of type:MODIFIED\n", "Using apiServerAddr set in the current kubeconfig context\n"}) {
    EXPECT_THAT(run.out, HasSubstr(line));
  }
  EXPECT_THAT(run.out + run.err, Not(HasSubstr("wss://")));  // the decrypted URL is never logged
  EXPECT_THAT(run.err, Not(HasSubstr(" milliseconds\n")));   // the timing trace starts at 6
}

TEST(WebConsoleE2E, VerboseSixTracesEachRequestAndTheKeyOnStandardError) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  auto run = RunVm(cluster, {"web-console", "web-1", "--verbose", "6"});
  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  std::vector<std::string> trace;
  const std::regex line(
      "\\[i\\] (GET|POST) https://127\\.0\\.0\\.1:[0-9]+(/[^ ]*) ([0-9]{3} [A-Za-z ]+) in [0-9]+ "
      "milliseconds\n|\\[i\\] key pair generated in [0-9]+ ms\n");
  for (auto it = std::sregex_iterator(run.err.begin(), run.err.end(), line); it != std::sregex_iterator(); ++it) {
    const auto& hit = *it;
    trace.push_back(hit[1].matched
                        ? hit[1].str() + " " + hit[2].str().substr(0, hit[2].str().find('?')) + " " + hit[3].str()
                        : "key");
  }
  const std::string requests = "/apis/vm.orx.dev/v1alpha2/namespaces/default/virtualmachinewebconsolerequests";
  // A cold cache: discovery is asked while the key is being made, before the key is taken; the
  // aggregated answers of /api and /apis hold every list.
  EXPECT_THAT(trace, ::testing::ElementsAre("GET /apis/vm.orx.dev/v1alpha2/namespaces/default/virtualmachines/web-1 "
                                            "200 OK",
                                            "GET /api 200 OK", "GET /apis 200 OK", "key",
                                            "POST " + requests + " 201 Created", "GET " + requests + " 200 OK"))
      << run.err;
  EXPECT_THAT(run.out, Not(HasSubstr(" milliseconds\n")));
  EXPECT_THAT(run.err, Not(HasSubstr("ticket")));
  EXPECT_THAT(run.err, Not(HasSubstr(QueryParam(PrintedUrl(run.out), "ticket"))));
  EXPECT_THAT(run.err, Not(HasSubstr(cluster.token())));
}

TEST(WebConsoleE2E, WarmCacheRunSendsThreeRequestsOverOneConnection) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  ASSERT_EQ(RunVm(cluster, {"web-console", "web-1"}).exit_code, 0);
  auto before = cluster.RequestLog().size();
  auto run = RunVm(cluster, {"web-console", "web-1"});
  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  auto log = cluster.RequestLog();
  ASSERT_EQ(log.size() - before, 3u) << ::testing::PrintToString(log);
  std::vector<std::string> second(log.begin() + static_cast<long>(before), log.end());
  auto connection = second[0].substr(0, second[0].find(' '));
  EXPECT_THAT(second[0], HasSubstr("GET /apis/vm.orx.dev/v1alpha2/namespaces/default/virtualmachines/web-1"));
  EXPECT_THAT(second[1],
              HasSubstr("POST /apis/vm.orx.dev/v1alpha2/namespaces/default/virtualmachinewebconsolerequests"));
  EXPECT_THAT(second[2],
              HasSubstr("GET /apis/vm.orx.dev/v1alpha2/namespaces/default/virtualmachinewebconsolerequests?"));
  EXPECT_THAT(second[2], HasSubstr("watch=true"));
  for (const auto& line : second) EXPECT_EQ(line.substr(0, line.find(' ')), connection) << line;
}

TEST(WebConsoleE2E, ConsoleHostProbeAndProxyAddress) {
  struct Case {
    std::vector<std::string> faults;
    std::string proxy;
    std::string want_host_re, want_port_re, want_via;
  } cases[] = {
      {{"unreachable-port"}, "", "127\\.0\\.0\\.1", "[0-9]+", "proxy"},
      {{"no-port"}, "", "127\\.0\\.0\\.1", "", "proxy"},
      {{}, "self", "127\\.0\\.0\\.1:[0-9]+", "[0-9]+", "<absent>"},
  };
  for (const auto& c : cases) {
    DevCluster cluster(DevClusterOptions().Machines({{"web-1", "PoweredOn", c.faults}}).ProxyAddr(c.proxy));
    ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
    auto run = RunVm(cluster, {"web-console", "web-1", "--short"});
    ASSERT_EQ(run.exit_code, 0) << run.Describe();
    auto url = PrintedUrl(run.out);
    EXPECT_THAT(url, MatchesRegex("https://" + c.want_host_re + "/vm/web-console\\?.*")) << url;
    EXPECT_THAT(QueryParam(url, "port"), MatchesRegex(c.want_port_re)) << url;
    EXPECT_EQ(QueryParam(url, "via"), c.want_via) << url;
    if (c.want_via == "proxy") {
      EXPECT_TRUE(url.ends_with("&via=proxy")) << url;
    }
  }
}

TEST(WebConsoleE2E, TicketCharactersAreQueryEncoded) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1", "PoweredOn", {"odd-ticket"}}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  auto run = RunVm(cluster, {"web-console", "web-1", "--short"});
  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  auto ticket = QueryParam(PrintedUrl(run.out), "ticket");
  EXPECT_THAT(ticket, HasSubstr("%2B"));
  EXPECT_THAT(ticket, HasSubstr("%3D"));
  EXPECT_THAT(ticket, HasSubstr("+"));  // a blank
}

TEST(WebConsoleE2E, IncompleteStatusIsWaitedOutAndAPastExpiryIsNegative) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1", "PoweredOn", {"incomplete-first"}},
                                                   {"web-2", "PoweredOn", {"expiry-past"}},
                                                   {"web-3", "PoweredOn", {"expiry-malformed"}}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  for (const char* vm : {"web-1", "web-3"}) {
    auto run = RunVm(cluster, {"web-console", vm});
    ASSERT_EQ(run.exit_code, 0) << run.Describe();
    EXPECT_THAT(run.err, HasSubstr("[i] Either response or expiryTime is not set yet, continue watching...\n"));
  }
  auto past = RunVm(cluster, {"web-console", "web-2"});
  ASSERT_EQ(past.exit_code, 0) << past.Describe();
  EXPECT_THAT(past.out, MatchesRegex("(.|\n)*\\(in about -[0-9hms]+\\)\n"));
}

// Expiry times anywhere in the four-digit years print as the dates they are, with the hours
// left counted from now; only a past one is warned about.
TEST(WebConsoleE2E, AnExpiryFarFromNowPrintsAsTheDateItIs) {
  using namespace std::chrono;
  struct Case {
    std::string expiry;
    sys_seconds at;
  } cases[] = {
      {"9999-12-31T23:59:59Z", sys_days(9999y / December / 31) + 86399s},
      {"2262-04-12T00:00:00Z", sys_days(2262y / April / 12)},
      {"0001-01-01T00:00:00Z", sys_days(1y / January / 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expiry);
    DevCluster cluster(DevClusterOptions().Machines({{"web-1", "PoweredOn", {"expiry-time:" + c.expiry}}}));
    ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
    auto now = floor<seconds>(system_clock::now());
    auto run =
        RunProgram(RunOptions({BinPath("vm"), "web-console", "web-1"}).Env(cluster.ClientEnv()).SetEnv("TZ", "UTC"));
    ASSERT_EQ(run.exit_code, 0) << run.Describe();
    // The run starts a moment after `now`: the hours may have turned since.
    std::int64_t left = (c.at - now).count();
    std::int64_t hours = (left < 0 ? -left : left) / 3600;
    std::string sign = left < 0 ? "-" : "";
    EXPECT_THAT(run.out,
                ::testing::ContainsRegex(fmt::format(
                    "\nThis URL is for one-time use and will expire at {} \\(in about {}({}|{})h[0-9]+m[0-9]+s\\)\n",
                    c.expiry, sign, hours, hours - (left < 0 ? -1 : 1))));
    EXPECT_EQ(run.err.find("The URL has already expired") != std::string::npos, left < 0) << run.err;
  }
}

// Each name comes with its power state, which the shells that show descriptions show: the one
// machine that always fails is the powered-off one. The state is the server's text, shown as any
// outside text is, on the candidate's one line.
TEST(WebConsoleE2E, CompletionOffersMachineNamesWithTheirPowerStates) {
  DevCluster cluster(DevClusterOptions().Machines(
      {{"web-1"}, {"web-2", "PoweredOff"}, {"web-3", "\x1b]0;owned\x07On\tand\nmore"}, {"db-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  auto run = RunVm(cluster, {"__complete", "web-console", "web"});
  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.out.substr(0, run.out.rfind(':')),
            "web-1\tPoweredOn\nweb-2\tPoweredOff\nweb-3\t\\x1b]0;owned\\aOn and\\nmore\n");
  auto plain = RunVm(cluster, {"__completeNoDesc", "web-console", "web"});
  ASSERT_EQ(plain.exit_code, 0) << plain.Describe();
  EXPECT_THAT(plain.out, MatchesRegex("web-1\nweb-2\nweb-3\n:[0-9]+\n"));
  auto offline = RunProgram(RunOptions({BinPath("vm"), "__complete", "web-console", ""})
                                .Env(cluster.ClientEnv())
                                .SetEnv("KUBECONFIG", cluster.dir() + "/missing"));
  ASSERT_EQ(offline.exit_code, 0) << offline.Describe();
  EXPECT_THAT(offline.out, MatchesRegex(":[0-9]+\n"));
}

}  // namespace
}  // namespace orx::e2e
