// Failures that name what to fix: refused credentials (401), refused rights (403), a missing
// machine name and a client configuration file that does not read.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include "tests/e2e/e2e_helpers.h"
#include "tests/support/temp_dir.h"

namespace orx::e2e {
namespace {

using ::testing::EndsWith;
using testsupport::TempDir;
using testsupport::WriteFile;

// Runs the built client and compares the hint that follows an error with its exact text. The tests
// that talk to a cluster describe its machines and their faults, start it, then call the client as
// vm through RunVm or under its kubectl name through RunKubectlVm. A fault such as machine-get:401
// belongs to one machine, so a single cluster can serve both a refusal made by the fault and one
// that the command line brings about. Texts that depend on the run, such as the server's address
// or a file's path, are put into the expectation from the cluster or the temporary directory.
const std::string kRenew = "they have expired or were not accepted; renew the token or log in again";

// Callers pass what follows "kubectl vm"; the program's path is put in front here. ORX_CONFIG
// comes after the cluster's environment so that it overrides whatever ClientEnv holds for it, and
// the plugin form runs without orx's client configuration.
RunResult RunKubectlVm(const DevCluster& cluster, const KubectlPluginDir& plugin, std::vector<std::string> args) {
  args.insert(args.begin(), plugin.dir.Join("kubectl-vm"));
  return RunProgram(RunOptions(std::move(args)).Env(cluster.ClientEnv()).SetEnv("ORX_CONFIG", std::nullopt));
}

TEST(FailureHints, RefusedCredentialsNameServerContextUserAndTheFix) {
  // Only gone-1 answers 401 by itself. web-1 has no fault, so when a later run on it is refused,
  // the cause is the token that run brought along.
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}, {"gone-1", "PoweredOn", {"machine-get:401"}}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  // The three hints below share this opening and differ in what follows: the advice depends on
  // whether the credentials came from the kubeconfig, from --token or from an exec plugin.
  const std::string refused = "The API server \"" + cluster.address() + "\" refused the credentials of ";
  auto expired = RunVm(cluster, {"web-console", "gone-1"});
  EXPECT_EQ(expired.exit_code, 1) << expired.Describe();
  EXPECT_EQ(HintAfterError(expired.err),
            refused + "user \"devcluster-user\" of kubeconfig context \"devcluster\": " + kRenew);

  KubectlPluginDir plugin;
  // The kubeconfig still holds a working token, but the flag wins. The hint must therefore point
  // at --token, as logging in again would not change what the flag sends.
  auto flagged = RunKubectlVm(cluster, plugin, {"web-console", "web-1", "--token", "stale"});
  EXPECT_EQ(flagged.exit_code, 1) << flagged.Describe();
  EXPECT_EQ(HintAfterError(flagged.err),
            refused +
                "user \"devcluster-user\" of kubeconfig context \"devcluster\": the token given with --token has "
                "expired or was not accepted; pass a current one");

  // Credentials from an exec plugin: the plugin is named, since logging in again goes through it.
  TempDir dir;
  const std::string login = dir.Join("login");
  // The script works and prints a well-formed ExecCredential; only its token is not the cluster's.
  // The refusal thus comes from the server and not from a plugin that failed to run, which would
  // be another error. It needs the execute bit set below, since the client starts it as a command.
  ASSERT_TRUE(WriteFile(login,
                        "#!/bin/sh\necho '{\"apiVersion\":\"client.authentication.k8s.io/v1\",\"kind\":"
                        "\"ExecCredential\",\"status\":{\"token\":\"expired\"}}'\n"));
  ::chmod(login.c_str(), 0755);
  std::string kubeconfig = testsupport::ReadFile(cluster.kubeconfig_path());
  const std::string token = "token: " + cluster.token();
  // Without this stop, a kubeconfig that writes its token differently would make replace start at
  // npos and throw std::out_of_range instead of failing with a clear line.
  ASSERT_NE(kubeconfig.find(token), std::string::npos);
  // The exec entry is in YAML's one-line form, so it fits where the token stood whatever the
  // indentation. interactiveMode has to be given, as version v1 of this API requires it.
  kubeconfig.replace(kubeconfig.find(token), token.size(),
                     "exec: {command: " + login +
                         ", apiVersion: client.authentication.k8s.io/v1, "
                         "interactiveMode: Never}");
  // The changed text goes to a file of its own, and KUBECONFIG is set after ClientEnv to lead this
  // one run to it.
  ASSERT_TRUE(WriteFile(dir.Join("kubeconfig"), kubeconfig));
  auto exec = RunProgram(RunOptions({BinPath("vm"), "web-console", "web-1"})
                             .Env(cluster.ClientEnv())
                             .SetEnv("KUBECONFIG", dir.Join("kubeconfig")));
  EXPECT_EQ(exec.exit_code, 1) << exec.Describe();
  EXPECT_EQ(HintAfterError(exec.err),
            refused +
                "user \"devcluster-user\" of kubeconfig context \"devcluster\": they have expired or were not "
                "accepted; log in again so that the exec plugin \"" +
                login + "\" gets new ones");
}

TEST(FailureHints, RefusedRightsNameUserVerbResourceAndNamespace) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}, {"locked-1", "PoweredOn", {"machine-get:403"}}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  auto get = RunVm(cluster, {"web-console", "locked-1"});
  EXPECT_EQ(get.exit_code, 1) << get.Describe();
  // The error line is a fixed sentence without user or resource; those details are expected in the
  // hint alone.
  EXPECT_THAT(get.err, ::testing::HasSubstr("Error: Edit/Owner permission to the VM's namespace is required\n"));
  EXPECT_EQ(HintAfterError(get.err),
            "The API server does not allow user \"devcluster-user\" to get virtualmachines.vm.orx.dev in namespace "
            "\"default\": ask for a role that allows it there, or use another namespace");

  // A namespace the user has no rights in, chosen with kubectl's -n.
  KubectlPluginDir plugin;
  // web-1 carries no fault, so the namespace itself is what is refused. The hint must name
  // "secret", taken from -n, and not the "default" of the run above.
  auto other = RunKubectlVm(cluster, plugin, {"web-console", "web-1", "-n", "secret"});
  EXPECT_EQ(other.exit_code, 1) << other.Describe();
  EXPECT_EQ(HintAfterError(other.err),
            "The API server does not allow user \"devcluster-user\" to get virtualmachines.vm.orx.dev in namespace "
            "\"secret\": ask for a role that allows it there, or use another namespace");
}

TEST(FailureHints, RefusedCreationNamesTheRequestResource) {
  // Reading the machine succeeds and only the POST is refused, so the hint has to change both verb
  // and resource: create on the request's resource instead of get on the machine's.
  DevCluster cluster(DevClusterOptions().Machines({{"web-1", "PoweredOn", {"request-post:403"}}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  auto run = RunVm(cluster, {"web-console", "web-1"});
  EXPECT_EQ(run.exit_code, 1) << run.Describe();
  EXPECT_EQ(HintAfterError(run.err),
            "The API server does not allow user \"devcluster-user\" to create "
            "virtualmachinewebconsolerequests.vm.orx.dev in namespace \"default\": ask for a role that allows it "
            "there, or use another namespace");
}

// In orx mode the namespace comes from the kubeconfig's context, so the hint names the context to
// change; the kubectl form has its table (kubectl_habits_test).
TEST(FailureHints, AMachineInAnotherNamespaceNamesTheContextToChange) {
  // None of these machines is in "default", where the client looks. The extra argument permits the
  // list across namespaces from which the hint learns where they are.
  DevCluster cluster(
      DevClusterOptions()
          .Machines(
              {{"db-1", "PoweredOn", {}, "dev"}, {"app-1", "PoweredOn", {}, "dev"}, {"app-1", "PoweredOn", {}, "test"}})
          .ExtraArgs({"--cluster-wide-list"}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  const struct {
    // One match, two matches and none. A single match allows a complete command; with two, the
    // hint lists both and leaves the choice to the user.
    std::string name, hint;
  } cases[] = {
      {"db-1",
       "db-1 is in namespace \"dev\": make it the namespace of kubeconfig context \"devcluster\" (kubectl config "
       "set-context --current --namespace=dev)"},
      {"app-1",
       "app-1 is in the namespaces \"dev\", \"test\": make the one you mean the namespace of kubeconfig context "
       "\"devcluster\""},
      {"nowhere-1", "No namespace holds a virtual machine nowhere-1 that you may see: kubectl get virtualmachines -A"},
  };
  for (const auto& c : cases) {
    auto run = RunVm(cluster, {"web-console", c.name});
    EXPECT_EQ(run.exit_code, 1) << run.Describe();
    EXPECT_THAT(run.err, ::testing::HasSubstr("\nError: requested target VM not found: default/" + c.name + "\n"));
    EXPECT_EQ(HintAfterError(run.err), c.hint);
  }
}

// The orx form is checked with the rest of the command line's texts (vm_cli_test).
TEST(FailureHints, MissingNameShowsTheUsageLineWithIt) {
  KubectlPluginDir plugin;
  // No cluster is started, because the arguments are checked before any request. The "prod" after
  // -n is the flag's value and does not count as a name, hence "only received 0".
  auto kubectl = RunProgram(RunOptions({plugin.dir.Join("kubectl-vm"), "web-console", "-n", "prod"}));
  EXPECT_EQ(kubectl.exit_code, 1);
  EXPECT_EQ(kubectl.err,
            "Error: requires at least 1 arg(s), only received 0\n"
            "[i] A virtual machine name is needed: kubectl vm web-console <VM_NAME>\n"
            "[i] Run 'kubectl vm --help' for usage\n");
}

TEST(FailureHints, UnreadableClientConfigurationIsNamed) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  // The first text is not valid YAML, as its list is never closed. The second parses, but holds a
  // number where a list belongs. Both must lead to the same hint.
  for (const char* broken : {"contexts: [\n", "contexts: 7\n"}) {
    ASSERT_TRUE(WriteFile(cluster.orx_config_path(), broken));
    auto run = RunVm(cluster, {"web-console", "web-1"});
    EXPECT_EQ(run.exit_code, 1) << run.Describe();
    EXPECT_EQ(HintAfterError(run.err), "Fix the client configuration file " + cluster.orx_config_path() +
                                           " (from ORX_CONFIG): it does not read as a client configuration")
        << run.err;
  }
}

}  // namespace
}  // namespace orx::e2e
