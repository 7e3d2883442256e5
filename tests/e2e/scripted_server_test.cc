// The real binary against a plain-HTTP API server whose every answer the test writes: one that
// trickles its answers, one that names a namespace no YAML 1.1 reader may misread, one that is
// reached without the kubeconfig's credentials.
#include <gmock/gmock.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_helpers.h"
#include "tests/support/scripted_api_server.h"

namespace orx::e2e {
namespace {

using namespace std::chrono_literals;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;
using Pace = testsupport::ScriptedAnswer::Pace;
using testsupport::ScriptedAnswer;
using testsupport::ScriptedApiServer;

const std::string kMachine = "/apis/vm.orx.dev/v1alpha2/namespaces/default/virtualmachines/web-1";
const std::string kRequests = "/apis/vm.orx.dev/v1alpha2/namespaces/default/virtualmachinewebconsolerequests";

const std::string kKubernetesContext =
    "contexts:\n  - {name: k, contextType: kubernetes}\ncurrentContext: {kubernetes: k}\n";
const std::string kPortalContext =
    "contexts:\n  - {name: p, contextType: brevant, additionalMetadata: {projectName: p1}}\n"
    "currentContext: {brevant: p}\n";

// A kubeconfig and a client configuration for the server, in a directory of the test's own.
struct ClientFiles {
  testsupport::TempDir dir;

  explicit ClientFiles(const std::string& server, const std::string& ns = "default", const std::string& user = "{}",
                       const std::string& orx_config = kKubernetesContext) {
    EXPECT_TRUE(testsupport::WriteFile(dir.Join("kubeconfig"),
                                       "apiVersion: v1\nkind: Config\ncurrent-context: c\n"
                                       "clusters:\n  - name: s\n    cluster: {server: \"" +
                                           server +
                                           "\"}\n"
                                           "users:\n  - name: u\n    user: " +
                                           user +
                                           "\n"
                                           "contexts:\n  - name: c\n    context: {cluster: s, user: u, namespace: " +
                                           text::Quote(ns) + "}\n"));
    EXPECT_TRUE(testsupport::WriteFile(dir.Join("orx.yaml"), orx_config));
  }

  RunResult Run(std::vector<std::string> args, const std::string& limits = "") const {
    args.insert(args.begin(), BinPath("vm"));
    testsupport::EnvChanges env = {{"KUBECONFIG", dir.Join("kubeconfig")},
                                   {"ORX_CONFIG", dir.Join("orx.yaml")},
                                   {"KUBECACHEDIR", dir.Join("cache")},
                                   {"HOME", dir.path()},
                                   {"ORX_VM_TEST_LIMITS", limits}};
    for (const char* name : {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy",
                             "NO_PROXY", "no_proxy", "ORX_CLI_LOG_LEVEL"}) {
      env[name] = std::nullopt;
    }
    // Only catches a hang: each run ends within its own limits long before.
    return RunProgram(RunOptions(std::move(args)).Env(std::move(env)).Timeout(30s));
  }
};

// The answers of a cluster on the console-request road, up to the watch, which never answers.
void ServeTheRoad(ScriptedApiServer& server) {
  server.Answer("GET", kMachine,
                {.body = R"({"apiVersion":"vm.orx.dev/v1alpha2","kind":"VirtualMachine",)"
                         R"("metadata":{"name":"web-1","namespace":"default"},"spec":{"powerState":"PoweredOn"}})"});
  server.Answer("GET", "/api", {.body = R"({"kind":"APIVersions","versions":["v1"]})"});
  server.Answer("GET", "/api/v1", {.body = R"({"kind":"APIResourceList","groupVersion":"v1","resources":[]})"});
  server.Answer("GET", "/apis",
                {.body = R"({"kind":"APIGroupList","groups":[{"name":"vm.orx.dev","versions":[)"
                         R"({"groupVersion":"vm.orx.dev/v1alpha2","version":"v1alpha2"}],)"
                         R"("preferredVersion":{"groupVersion":"vm.orx.dev/v1alpha2","version":"v1alpha2"}}]})"});
  server.Answer("GET", "/apis/vm.orx.dev/v1alpha2",
                {.body = R"({"kind":"APIResourceList","groupVersion":"vm.orx.dev/v1alpha2","resources":[)"
                         R"({"name":"virtualmachinewebconsolerequests","namespaced":true,)"
                         R"("kind":"VirtualMachineWebConsoleRequest","verbs":["create","get","watch"]}]})"});
  server.Answer("POST", kRequests,
                {.status = 201,
                 .body = R"({"apiVersion":"vm.orx.dev/v1alpha2","kind":"VirtualMachineWebConsoleRequest",)"
                         R"("metadata":{"name":"web-1-abcde","namespace":"default","uid":"u-1",)"
                         R"("resourceVersion":"7"}})"});
  server.Answer("WATCH", kRequests, {.body = ""});
}

// One byte now and then, well within the silence limit, keeps no request going past its own
// limit: not the machine's GET, not the creation's POST, and not the watch, whose wait starts
// when it is asked for, so that its headers count too.
TEST(ScriptedServer, ATricklingAnswerEndsAtTheRequestsLimit) {
  const struct {
    std::string method, path;
    Pace pace;
    std::string error;  // part of the "Error: " line
    bool posted;        // the request was created before the trickle
  } cases[] = {
      {"GET", kMachine, Pace::kTrickleHeaders, kMachine + "\": no complete answer within 2s\n", false},
      {"GET", kMachine, Pace::kTrickleBody, kMachine + "\": no complete answer within 2s\n", false},
      {"POST", kRequests, Pace::kTrickleHeaders, "Error: Failed to create WebConsoleRequest resource\n", true},
      {"POST", kRequests, Pace::kTrickleBody, "Error: Failed to create WebConsoleRequest resource\n", true},
      {"WATCH", kRequests, Pace::kTrickleHeaders,
       "Error: timed out waiting for WebConsoleRequest web-1-abcde to be processed\n", true},
      {"WATCH", kRequests, Pace::kTrickleBody,
       "Error: timed out waiting for WebConsoleRequest web-1-abcde to be processed\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + (c.pace == Pace::kTrickleHeaders ? " headers" : " body"));
    ScriptedApiServer server;
    ServeTheRoad(server);
    server.Answer(c.method, c.path, {.pace = c.pace, .pause = 300ms});
    ClientFiles files(server.url());
    auto run = files.Run({"web-console", "web-1"}, "stall=1s,request=2s,watch=2s");
    ASSERT_FALSE(run.timed_out) << run.Describe();
    EXPECT_EQ(run.exit_code, 1) << run.Describe();
    EXPECT_THAT(run.err, HasSubstr(c.error)) << run.Describe();
    // The trickle ended the run where it came, and nothing was sent after it. Discovery goes out
    // beside the machine's GET, so its requests may come in after that one.
    auto requests = server.requests();
    std::erase_if(requests, [](const std::string& r) { return r.find("?timeout=32s") != std::string::npos; });
    ASSERT_FALSE(requests.empty());
    EXPECT_THAT(requests.back(), HasSubstr(c.method == "WATCH" ? "GET " + kRequests + "?" : c.method + " " + c.path));
    EXPECT_EQ(
        std::count_if(requests.begin(), requests.end(), [](const std::string& r) { return r.starts_with("POST "); }),
        c.posted ? 1 : 0);
  }
}

// A server may list any number of group versions, each answered slowly: the look-up as a whole
// ends at its own limit, and nothing is created.
TEST(ScriptedServer, TheLookUpEndsAtItsLimitHoweverManyGroupsTheServerLists) {
  ScriptedApiServer server;
  ServeTheRoad(server);
  std::string groups = R"({"kind":"APIGroupList","groups":[)";
  for (int i = 0; i < 20; ++i) {
    const std::string gv = "g" + std::to_string(i) + ".example/v1";
    groups += (i ? "," : "") + std::string(R"({"name":"g)") + std::to_string(i) + R"(.example","versions":[)" +
              R"({"groupVersion":")" + gv + R"(","version":"v1"}]})";
    server.Answer("GET", "/apis/" + gv, {.pace = Pace::kTrickleBody, .pause = 300ms});
  }
  server.Answer("GET", "/apis", {.body = groups + "]}"});
  ClientFiles files(server.url());
  auto run = files.Run({"web-console", "web-1"}, "stall=1s,request=1s,lookup=2s");
  ASSERT_FALSE(run.timed_out) << run.Describe();
  EXPECT_EQ(run.exit_code, 1) << run.Describe();
  EXPECT_THAT(run.err, HasSubstr("\nError: unable to look up the resource type VirtualMachineWebConsoleRequests in "
                                 "the server's discovery documents: the look-up did not finish within 2s\n"));
  // The lists go out at once (as many as the limit leaves time for), each once: none is asked
  // again, neither after a failure nor after the limit.
  auto requests = server.requests();
  std::vector<std::string> lists;
  std::copy_if(requests.begin(), requests.end(), std::back_inserter(lists),
               [](const std::string& r) { return r.starts_with("GET /apis/g"); });
  EXPECT_FALSE(lists.empty());
  EXPECT_EQ(std::set<std::string>(lists.begin(), lists.end()).size(), lists.size());
  EXPECT_EQ(
      std::count_if(requests.begin(), requests.end(), [](const std::string& r) { return r.starts_with("POST "); }), 0);
}

// What a YAML 1.1 reader takes for a line break, in a value the server chose (the namespace it
// answers for), is double-quoted with YAML's escape: no reader sees a key the text only spells.
TEST(ScriptedServer, YamlOutputEscapesWhatYaml11ReadersTakeForLineBreaks) {
  const struct {
    std::string ns;
    std::string written;  // the namespace in the output
  } cases[] = {
      {"x\xe2\x80\xa8url:\xe2\x80\xa8 https:evil.invalid", R"("x\Lurl:\L https:evil.invalid")"},
      {"x\xc2\x85url: evil", R"("x\Nurl: evil")"},
      {"x\xe2\x80\xa9y", R"("x\Py")"},
      {"\xef\xbb\xbfx", R"("\uFEFFx")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    ScriptedApiServer server;
    server.Answer(
        "GET", "/apis/vm.orx.dev/v1alpha2/namespaces/" + c.ns + "/virtualmachines/web-1",
        {.body = R"({"apiVersion":"vm.orx.dev/v1alpha2","kind":"VirtualMachine","metadata":{"name":"web-1"}})"});
    ClientFiles files(server.url(), c.ns, "{}", kPortalContext);
    auto run = files.Run({"web-console", "web-1", "-o", "yaml"});
    ASSERT_EQ(run.exit_code, 0) << run.Describe() << testing::PrintToString(server.requests());
    EXPECT_THAT(run.out, HasSubstr("\n  namespace: " + c.written + "\n")) << run.out;
    for (const char* line_break : {"\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xef\xbb\xbf"}) {
      EXPECT_THAT(run.out, Not(HasSubstr(line_break))) << run.out;
    }
    EXPECT_THAT(run.out, Not(ContainsRegex("(^|\n) *url: https:evil")));
  }
}

// Over plain HTTP the kubeconfig's credentials stay home, and the run says so once, so that the
// server's refusal that may follow is no mystery.
TEST(ScriptedServer, CredentialsLeftOutOverPlainHttpAreSaidSo) {
  ScriptedApiServer server;
  ServeTheRoad(server);
  for (const std::string user : {"{token: secret-token}", "{username: admin, password: secret}", "{}"}) {
    SCOPED_TRACE(user);
    ClientFiles files(server.url(), "default", user);
    auto run = files.Run({"web-console", "off-1"});
    EXPECT_EQ(run.exit_code, 1) << run.Describe();
    const std::string warning = "[!] The credentials of kubeconfig user \"u\" were not sent: the server \"" +
                                server.url() + "\" is plain HTTP, and they travel only over HTTPS\n";
    if (user == "{}") {
      EXPECT_THAT(run.err, Not(HasSubstr("[!] "))) << run.err;
    } else {
      EXPECT_THAT(run.err, HasSubstr(warning)) << run.err;
      EXPECT_EQ(run.err.find("[!] "), run.err.rfind("[!] ")) << run.err;
      EXPECT_THAT(run.err, Not(HasSubstr("secret"))) << run.err;
    }
  }
}

// Request paths go after the server's address; one with a query or a fragment would send them
// elsewhere, so it is refused from the kubeconfig before anything is sent.
TEST(ScriptedServer, AServerAddressWithAQueryOrFragmentIsRefused) {
  ScriptedApiServer server;
  ServeTheRoad(server);
  for (const auto& [suffix, part] : {std::pair{"/?a=b", "query"}, {"/#frag", "fragment"}, {"/x?", "query"}}) {
    ClientFiles files(server.url() + suffix);
    auto run = files.Run({"web-console", "web-1"});
    EXPECT_EQ(run.exit_code, 1) << run.Describe();
    EXPECT_THAT(run.err, HasSubstr("\nError: the server address \"" + server.url() + suffix + "\" has a " + part +
                                   "; it may hold only a scheme, a host, a port and a path\n"));
  }
  EXPECT_THAT(server.requests(), ::testing::IsEmpty());
}

// Completion of a huge namespace: only the names that match what was typed, at most 10,000 of
// them, and nothing at all from a list too large to read within the completion's means.
TEST(ScriptedServer, CompletionOfAHugeListIsBounded) {
  auto list = [](int count, std::size_t padding) {
    std::string body = R"({"kind":"VirtualMachineList","items":[)";
    for (int i = 0; i < count; ++i) {
      body += (i ? "," : "") + std::string(R"({"metadata":{"name":"m-)") + std::to_string(i) +
              R"("},"spec":{"powerState":"PoweredOn","note":")" + std::string(padding, 'x') + R"("}})";
    }
    return body + "]}";
  };
  const std::string collection = "/apis/vm.orx.dev/v1alpha2/namespaces/default/virtualmachines";
  ScriptedApiServer server;
  ClientFiles files(server.url());
  auto candidates = [&](const std::string& typed) {
    auto run = files.Run({"__complete", "web-console", typed});
    EXPECT_EQ(run.exit_code, 0) << run.Describe();
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
      if (!line.starts_with(":")) lines.push_back(line);
    }
    return lines;
  };
  server.Answer("GET", collection, {.body = list(12'000, 0)});
  auto all = candidates("");
  ASSERT_EQ(all.size(), 10'000u);
  EXPECT_EQ(all.front(), "m-0\tPoweredOn");
  EXPECT_EQ(
      candidates("m-1100"),
      (std::vector<std::string>{"m-1100\tPoweredOn", "m-11000\tPoweredOn", "m-11001\tPoweredOn", "m-11002\tPoweredOn",
                                "m-11003\tPoweredOn", "m-11004\tPoweredOn", "m-11005\tPoweredOn", "m-11006\tPoweredOn",
                                "m-11007\tPoweredOn", "m-11008\tPoweredOn", "m-11009\tPoweredOn"}));
  // Over 8 MiB: not read at all.
  server.Answer("GET", collection, {.body = list(9'000, 1'000)});
  EXPECT_THAT(candidates("m-1"), ::testing::IsEmpty());
}

}  // namespace
}  // namespace orx::e2e
