// The real kubectl on PATH against the cluster: listing, creating from YAML and watching.
#include <gtest/gtest.h>

#include <regex>

#include "tests/support/dev_cluster.h"
#include "tests/support/process.h"
#include "tools/devcluster/request_helpers.h"

namespace orx::devcluster::testing {
namespace {

using testsupport::DevCluster;
using testsupport::DevClusterOptions;
using testsupport::RunProgram;
using testsupport::RunResult;

// The cluster is a member and gtest builds a new fixture for each test, so no test sees another's
// requests.
class KubectlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With --client kubectl asks no server, so this can run before the cluster starts.
    if (!RunProgram(testsupport::RunOptions({"kubectl", "version", "--client"}).Timeout(std::chrono::seconds(30)))
             .ok()) {
      // Returns from SetUp at once: the cluster is not started and the test body does not run.
      GTEST_SKIP() << "no kubectl on PATH";
    }
    auto started = cluster_.Start();
    ASSERT_TRUE(started.has_value()) << started.error().message();
  }

  RunResult Kubectl(std::vector<std::string> args, std::chrono::seconds limit = std::chrono::seconds(60)) {
    // Goes in front of the caller's words, so {"get", "vm"} runs as kubectl --kubeconfig PATH get
    // vm.
    args.insert(args.begin(), {"kubectl", "--kubeconfig", cluster_.kubeconfig_path()});
    return RunProgram(testsupport::RunOptions(args).Env(cluster_.ClientEnv()).Timeout(limit));
  }

  // The one-second delay leaves a new request unanswered long enough for a watch to begin.
  DevCluster cluster_{DevClusterOptions().Machines({{"web-1"}, {"off-1", "PoweredOff"}}).Faults({"delay:1s"})};
};

TEST_F(KubectlTest, ListsAndGetsMachines) {
  RunResult list = Kubectl({"get", "virtualmachines"});
  ASSERT_TRUE(list.ok()) << list.Describe();
  EXPECT_TRUE(std::regex_search(list.out, std::regex("^NAME +AGE\n"))) << list.out;
  // web-1 is configured first but off-1 is expected first, so this also checks that the list is
  // sorted by name.
  EXPECT_TRUE(std::regex_search(list.out, std::regex("\noff-1 +[0-9]+s\nweb-1 +[0-9]+s\n"))) << list.out;

  // "vm" is a short name, which kubectl can resolve only from what the cluster's discovery tells
  // it.
  RunResult one = Kubectl({"get", "vm", "off-1", "-o", "jsonpath={.spec.powerState}"});
  ASSERT_TRUE(one.ok()) << one.Describe();
  EXPECT_EQ(one.out, "PoweredOff");

  RunResult missing = Kubectl({"get", "vm", "nope"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("(NotFound): virtualmachines.vm.orx.dev \"nope\" not found"), std::string::npos)
      << missing.err;

  RunResult resources = Kubectl({"api-resources"});
  ASSERT_TRUE(resources.ok()) << resources.Describe();
  EXPECT_NE(resources.out.find("virtualmachinewebconsolerequests"), std::string::npos);
}

TEST_F(KubectlTest, CreatesARequestFromYamlAndWatchesItBeingAnswered) {
  KeyPair keys = NewKeyPair();
  std::string indented;
  // The key is a YAML block scalar, so each line of it needs the same indent. The four blanks
  // before its first line are in the text below; here they follow each newline, so "A\nB" becomes
  // "A\n    B".
  for (char c : keys.public_pem) indented += c == '\n' ? std::string("\n    ") : std::string(1, c);
  std::string yaml =
      "apiVersion: vm.orx.dev/v1alpha2\nkind: VirtualMachineWebConsoleRequest\nmetadata:\n  generateName: web-1-\n"
      "spec:\n  name: web-1\n  publicKey: |\n    " +
      indented + "\n";
  std::string file = cluster_.dir() + "/request.yaml";
  ASSERT_TRUE(testsupport::WriteFile(file, yaml));

  RunResult created = Kubectl({"create", "-f", file, "-o", "name"});
  ASSERT_TRUE(created.ok()) << created.Describe();
  std::smatch m;
  // The whole output has to match, so an extra line fails the test. The group catches the
  // generated name, web-1- and five characters, which the later commands need.
  ASSERT_TRUE(std::regex_match(created.out, m,
                               std::regex("virtualmachinewebconsolerequest\\.vm\\.orx\\.dev/(web-1-[a-z0-9]{5})\n")))
      << created.out;
  std::string name = m[1];

  // The answer comes a second later, usually while the watch runs; on a loaded machine kubectl
  // may start after it, and then the watch's first event already shows the request. The server
  // ends the watch at its time limit, and kubectl with it.
  RunResult watch = Kubectl(
      {"get", "virtualmachinewebconsolerequests", name, "--watch", "--output-watch-events", "--request-timeout=4s"},
      std::chrono::seconds(30));
  // The 4-second request timeout should end kubectl long before the 30-second limit, so reaching
  // that limit means the watch hung.
  EXPECT_FALSE(watch.timed_out) << watch.Describe();
  EXPECT_TRUE(std::regex_search(watch.out, std::regex("(ADDED|MODIFIED) +" + name))) << watch.Describe();

  // Read once without polling: the watch normally outlasts the one-second delay, so the answer is
  // expected to be there.
  RunResult response = Kubectl({"get", "wcr", name, "-o", "jsonpath={.status.response}"});
  ASSERT_TRUE(response.ok()) << response.Describe();
  bool ok = false;
  // Decrypting with this pair shows that the response was sealed to the key in the YAML, and so
  // that the key survived the indenting.
  std::string url = Decrypt(keys, response.out, &ok);
  ASSERT_TRUE(ok) << url;
  // The port is left unchecked after the colon.
  EXPECT_TRUE(url.starts_with("wss://127.0.0.1:")) << url;
}

}  // namespace
}  // namespace orx::devcluster::testing
