// Every way a web-console run fails: the user sees the framework's "Error:" line and the usage hint,
// and the process exits with status 1.
#include <gmock/gmock.h>

#include "tests/e2e/e2e_helpers.h"
#include "tests/support/temp_dir.h"

namespace orx::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

struct FailureCase {
  std::string name;
  std::vector<std::string> machine_faults;  // faults of machine "web-1"
  std::vector<std::string> args;
  std::string error_re;  // the "Error: " line, as a regular expression of its text
};

// The failure rows of the whole flow; a fault mode of the cluster stands for each cause.
const FailureCase kFailures[] = {
    {"two names", {}, {"web-1", "web-2"}, "only one VM name must be specified"},
    {"powered off", {}, {"off-1"}, "VM is in powered off state\\. Please power on the VM to generate a WebConsole URL"},
    {"not found", {}, {"nope"}, "requested target VM not found: default/nope"},
    {"forbidden machine", {"machine-get:403"}, {"web-1"}, "Edit/Owner permission to the VM's namespace is required"},
    // Other failures pass the API server's own message on.
    {"server error on machine", {"machine-get:500"}, {"web-1"}, "Internal error occurred: injected fault"},
    {"slash in name", {}, {"a/b"}, "resource name may not contain \"/\""},
    {"percent in name", {}, {"a%b"}, "resource name may not contain \"%\""},
    {"dot name", {}, {"."}, "resource name may not be \"\\.\""},
    {"dot dot name", {}, {".."}, "resource name may not be \"\\.\\.\""},
    {"feature disabled", {"feature-disabled"}, {"web-1"}, "web console feature not enabled"},
    {"forbidden request", {"request-post:403"}, {"web-1"}, "Edit/Owner permission to the VM's namespace is required"},
    {"server error on request", {"request-post:500"}, {"web-1"}, "Failed to create WebConsoleRequest resource"},
    {"deleted",
     {"deleted"},
     {"web-1"},
     "WebConsoleRequest web-1-[a-z0-9]{5} is deleted before getting the status change"},
    {"error event", {"error-event"}, {"web-1"}, "failed to watch WebConsoleRequest web-1-[a-z0-9]{5}"},
    {"deeply nested event", {"deep-event"}, {"web-1"}, "failed to watch WebConsoleRequest web-1-[a-z0-9]{5}"},
    {"watch refused",
     {"watch:403"},
     {"web-1"},
     "virtualmachinewebconsolerequests\\.vm\\.orx\\.dev is forbidden: User \"devcluster-user\" cannot watch resource "
     "\"virtualmachinewebconsolerequests\" in API group \"vm\\.orx\\.dev\" in the namespace \"default\""},
    {"stream cut",
     {"stream-cut"},
     {"web-1"},
     "the watch of WebConsoleRequest web-1-[a-z0-9]{5} ended before it was processed"},
    {"not base64", {"bad-base64"}, {"web-1"}, "illegal base64 data: length 19 is not a multiple of 4"},
    {"encrypted to another key",
     {"wrong-key"},
     {"web-1"},
     "RSA-OAEP decrypt: the ciphertext was not made for this key or was altered"},
    // A console answer that is not a web URL with a host.
    {"script URL",
     {"console-url:javascript:alert(1)"},
     {"web-1"},
     "the decrypted web console URL has the scheme \"javascript\", not http, https, ws or wss"},
    {"file URL",
     {"console-url:file:///etc/passwd"},
     {"web-1"},
     "the decrypted web console URL has the scheme \"file\", not http, https, ws or wss"},
    {"URL without a host", {"console-url:https:///ticket/t"}, {"web-1"}, "the decrypted web console URL names no host"},
    {"URL with only a port",
     {"console-url:wss://:902/ticket/t"},
     {"web-1"},
     "the decrypted web console URL names no host"},
    // A proxy address that is no host, or has a port no connection can use.
    {"proxy port too large",
     {"proxy-addr:evil:99999"},
     {"web-1"},
     "proxyAddr \"evil:99999\" of the WebConsoleRequest is not a host or host:port"},
    {"proxy port zero",
     {"proxy-addr::0"},
     {"web-1"},
     "proxyAddr \":0\" of the WebConsoleRequest is not a host or host:port"},
    {"proxy name with a leading hyphen",
     {"proxy-addr:-evil.example"},
     {"web-1"},
     "proxyAddr \"-evil\\.example\" of the WebConsoleRequest is not a host or host:port"},
    {"proxy name with an empty label",
     {"proxy-addr:a..b"},
     {"web-1"},
     "proxyAddr \"a\\.\\.b\" of the WebConsoleRequest is not a host or host:port"},
};

TEST(WebConsoleFailures, EachCauseEndsWithItsErrorAndStatusOne) {
  for (const auto& c : kFailures) {
    SCOPED_TRACE(c.name);
    DevCluster cluster(
        DevClusterOptions().Machines({{"web-1", "PoweredOn", c.machine_faults}, {"web-2"}, {"off-1", "PoweredOff"}}));
    ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
    std::vector<std::string> args = {"web-console"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto run = RunVm(cluster, args);
    EXPECT_EQ(run.exit_code, 1) << run.Describe();
    // At most one hint line in between; the hints have tests of their own.
    EXPECT_THAT(run.err, MatchesRegex("(.|\n)*\nError: " + c.error_re +
                                      "\n\n?(\\[i\\] [^\n]+\n)?\\[i\\] Run 'orx vm --help' for usage\n"))
        << run.err;
    EXPECT_THAT(run.err, ::testing::Not(HasSubstr("Usage:")));
  }
}

// The check of the decrypted URL belongs to the decryption step, and no URL is printed.
TEST(WebConsoleFailures, AnUnusableConsoleUrlFailsTheDecryptionStep) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1", "PoweredOn", {"console-url:javascript:alert(1)"}}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  auto run = RunVm(cluster, {"web-console", "web-1", "--verbose", "4"});
  EXPECT_EQ(run.exit_code, 1) << run.Describe();
  EXPECT_THAT(run.err, HasSubstr("[x] Failed while decrypting web console response: the decrypted web console URL "
                                 "has the scheme \"javascript\", not http, https, ws or wss\n"));
  EXPECT_THAT(run.out, ::testing::Not(HasSubstr("WebConsole URL")));
  EXPECT_THAT(run.out + run.err, ::testing::Not(HasSubstr("alert")));
}

TEST(WebConsoleFailures, NoNameIsRejectedBeforeTheKubeconfigIsRead) {
  DevCluster cluster;
  auto run = RunProgram(
      RunOptions({BinPath("vm"), "web-console"}).Env(cluster.ClientEnv()).SetEnv("KUBECONFIG", "/nonexistent"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err,
            "Error: requires at least 1 arg(s), only received 0\n"
            "[i] A virtual machine name is needed: orx vm web-console <VM_NAME>\n"
            "[i] Run 'orx vm --help' for usage\n");
  EXPECT_EQ(run.out, "");
}

TEST(WebConsoleFailures, ActiveContextsMustBeExactlyOne) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  for (const std::string& config : {std::string(), kTwoActiveContexts}) {
    ASSERT_TRUE(testsupport::WriteFile(cluster.orx_config_path(), config));
    auto run = RunVm(cluster, {"web-console", "web-1", "--verbose", "4"});
    EXPECT_EQ(run.exit_code, 1) << run.Describe();
    EXPECT_THAT(run.err, HasSubstr("[x] Failed to get active context. Length of active context map: " +
                                   std::string(config.empty() ? "0" : "2") + "\n"));
    EXPECT_THAT(run.err, HasSubstr("\nError: failed to get active context\n"));
  }
  for (const auto& line : cluster.RequestLog()) EXPECT_THAT(line, ::testing::Not(HasSubstr("POST"))) << line;
}

// A request that could not be watched would stay in the cluster unanswered: a failed look-up of
// the watched resource ends the run before one is created, and says which look-up failed and why.
TEST(WebConsoleFailures, AFailedLookUpCreatesNothing) {
  const struct {
    std::string fault;
    std::string error;  // the "Error: " line
    std::string hint;
  } cases[] = {
      {"discovery:500",
       "Error: unable to look up the resource type VirtualMachineWebConsoleRequests in the server's discovery "
       "documents: GET /api: Internal error occurred: injected fault\n",
       "<no hint>"},
      // Refused, it is a refusal, not a type the server lacks.
      {"discovery:403",
       "Error: unable to look up the resource type VirtualMachineWebConsoleRequests in the server's discovery "
       "documents: GET /api: forbidden: User \"devcluster-user\" cannot get path \"/api\"\n",
       "The API server does not allow user \"devcluster-user\" to get path \"/api\": ask for a role that allows "
       "reading its API discovery documents"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}).Faults({c.fault}));
    ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
    auto run = RunVm(cluster, {"web-console", "web-1"});
    EXPECT_EQ(run.exit_code, 1) << run.Describe();
    EXPECT_THAT(run.err, HasSubstr(c.error));
    EXPECT_EQ(HintAfterError(run.err), c.hint);
    for (const auto& line : cluster.RequestLog()) EXPECT_THAT(line, ::testing::Not(HasSubstr("POST"))) << line;
  }
}

TEST(WebConsoleFailures, BrokenKubeconfigIsReportedFirst) {
  DevCluster cluster;
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteFile(dir.Join("kubeconfig"), "current-context: [not, a, name\n"));
  auto run = RunProgram(RunOptions({BinPath("vm"), "web-console", "a", "b"})
                            .Env(cluster.ClientEnv())
                            .SetEnv("KUBECONFIG", dir.Join("kubeconfig")));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.err, MatchesRegex("\\[x\\] Failed to set up required kube config before executing the command: .+\n"
                                    "Error: .+\n\\[i\\] Run 'orx vm --help' for usage\n"));
}

}  // namespace
}  // namespace orx::e2e
