// Every way a web-console run fails: the user sees the framework's "Error:" line and the usage hint,
// and the process exits with status 1.
#include <gmock/gmock.h>

#include "tests/support/temp_dir.h"
#include "tests/vm_webconsole/e2e_helpers.h"

namespace orx::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// One row of the failure table: what is wrong with the cluster, how the command is called, and the
// error that must come out. A row without faults fails through its arguments alone.
struct FailureCase {
  std::string name;
  // The other two machines of the cluster get no faults.
  std::vector<std::string> machine_faults;  // faults of machine "web-1"
  std::vector<std::string> args;
  // This is pasted into a larger pattern that has to match all of standard error, so dots and
  // other special characters meant literally need a backslash. Names that end in a random suffix
  // are matched with [a-z0-9]{5}.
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
    {"encrypted to another key", {"wrong-key"}, {"web-1"}, "RSA-OAEP decrypt: oaep decoding error"},
};

// Each row gets a cluster of its own, so a fault or a leftover request cannot affect the next row.
// A row with a wrong result does not stop the later ones, but a cluster that does not start ends
// the test.
TEST(WebConsoleFailures, EachCauseEndsWithItsErrorAndStatusOne) {
  for (const auto& c : kFailures) {
    // Failures in the loop share their line numbers; the trace adds the name of the row.
    SCOPED_TRACE(c.name);
    // web-2 exists so that the row with two names fails for their number and not for a missing
    // machine. off-1 serves the powered-off row.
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
    // The hint line ends in "for usage"; the capital and the colon belong to the full usage text,
    // which must not be printed on these failures.
    EXPECT_THAT(run.err, ::testing::Not(HasSubstr("Usage:")));
  }
}

// The kubeconfig path leads nowhere, yet standard error has no word of it: the argument count is
// checked first. The cluster is never started and just supplies the client environment.
TEST(WebConsoleFailures, NoNameIsRejectedBeforeTheKubeconfigIsRead) {
  DevCluster cluster;
  auto run = RunProgram(
      RunOptions({BinPath("vm"), "web-console"}).Env(cluster.ClientEnv()).SetEnv("KUBECONFIG", "/nonexistent"));
  EXPECT_EQ(run.exit_code, 1);
  // The comparison is exact, so any additional line, such as a kubeconfig message, would fail it.
  EXPECT_EQ(run.err,
            "Error: requires at least 1 arg(s), only received 0\n"
            "[i] A virtual machine name is needed: orx vm web-console <VM_NAME>\n"
            "[i] Run 'orx vm --help' for usage\n");
  EXPECT_EQ(run.out, "");
}

TEST(WebConsoleFailures, ActiveContextsMustBeExactlyOne) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  // An empty file gives no active context and the other text gives two, so the reported length is
  // 0 and then 2. Both sides of the single allowed value are covered.
  for (const std::string& config : {std::string(), kTwoActiveContexts}) {
    ASSERT_TRUE(testsupport::WriteFile(cluster.orx_config_path(), config));
    auto run = RunVm(cluster, {"web-console", "web-1", "--verbose", "4"});
    EXPECT_EQ(run.exit_code, 1) << run.Describe();
    EXPECT_THAT(run.err, HasSubstr("[x] Failed to get active context. Length of active context map: " +
                                   std::string(config.empty() ? "0" : "2") + "\n"));
    EXPECT_THAT(run.err, HasSubstr("\nError: failed to get active context\n"));
  }
  // Both runs must stop before they create anything on the API server.
  for (const auto& line : cluster.RequestLog()) EXPECT_THAT(line, ::testing::Not(HasSubstr("POST"))) << line;
}

// Two names are an error too, but one found later in the flow, so the kubeconfig message has to
// win. Together with the test of the missing name this fixes the order: at least one name, then
// the kubeconfig, then at most one name.
TEST(WebConsoleFailures, BrokenKubeconfigIsReportedFirst) {
  DevCluster cluster;
  testsupport::TempDir dir;
  // The bracket is never closed, so the file exists and can be read but is not valid YAML.
  ASSERT_TRUE(testsupport::WriteFile(dir.Join("kubeconfig"), "current-context: [not, a, name\n"));
  auto run = RunProgram(RunOptions({BinPath("vm"), "web-console", "a", "b"})
                            .Env(cluster.ClientEnv())
                            .SetEnv("KUBECONFIG", dir.Join("kubeconfig")));
  EXPECT_EQ(run.exit_code, 1);
  // The pattern has to match from the first character, so nothing may be printed before the
  // kubeconfig message.
  EXPECT_THAT(run.err, MatchesRegex("\\[x\\] Failed to set up required kube config before executing the command: .+\n"
                                    "Error: .+\n\\[i\\] Run 'orx vm --help' for usage\n"));
}

}  // namespace
}  // namespace orx::e2e
