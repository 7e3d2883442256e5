// Run as kubectl's plugin: kubectl's connection flags through the real kubectl, before or after
// the command name, their completion, no client configuration file, and the orx mode left as it
// was.
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <filesystem>

#include "tests/e2e/e2e_helpers.h"

namespace orx::e2e {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::EnvChanges;
using testsupport::WriteFile;

// web-1 in "default", web-2 in "prod"; the token may use both namespaces, and no others.
DevClusterOptions TwoNamespaces() {
  return DevClusterOptions()
      .Machines({{"web-1"}, {"web-2", "PoweredOn", {}, "prod"}})
      .AllowedNamespaces({"default", "prod"});
}

// A kubeconfig whose current context "nowhere" points at a closed port, so that only the flags
// reach the cluster: context "dev" (namespace default) and "prod" (namespace prod) do.
std::string ContextsKubeconfig(const DevCluster& cluster) {
  return fmt::format(R"(apiVersion: v1
kind: Config
current-context: nowhere
clusters:
- name: dev
  cluster: {{server: "{0}", certificate-authority: "{1}"}}
- name: closed
  cluster: {{server: "https://127.0.0.1:1", certificate-authority: "{1}"}}
users:
- name: dev-user
  user: {{token: "{2}"}}
- name: stranger
  user: {{token: not-the-token}}
contexts:
- name: dev
  context: {{cluster: dev, user: dev-user}}
- name: prod
  context: {{cluster: dev, user: dev-user, namespace: prod}}
- name: nowhere
  context: {{cluster: closed, user: dev-user}}
)",
                     cluster.address(), cluster.ca_cert_path(), cluster.token());
}

class KubectlPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cluster_.Start()) << cluster_.ServerLog();
    ASSERT_TRUE(WriteFile(kubeconfig_, ContextsKubeconfig(cluster_)));
  }

  // The environment of a kubectl user: the kubeconfig above, the plugin on PATH, and no client
  // configuration file anywhere.
  EnvChanges Env() const {
    EnvChanges env = cluster_.ClientEnv();
    env["KUBECONFIG"] = kubeconfig_;
    env["ORX_CONFIG"] = std::nullopt;
    env["PATH"] = plugin_.Path();
    return env;
  }
  RunResult Kubectl(std::vector<std::string> args) const {
    args.insert(args.begin(), "kubectl");
    return RunProgram(RunOptions(std::move(args)).Env(Env()));
  }
  RunResult Plugin(std::vector<std::string> args) const {
    args.insert(args.begin(), plugin_.dir.Join("kubectl-vm"));
    return RunProgram(RunOptions(std::move(args)).Env(Env()));
  }
  // The candidates of a completion answer, without its directive line.
  static std::string Candidates(const RunResult& r) { return r.out.substr(0, r.out.rfind(':')); }

  DevCluster cluster_{TwoNamespaces()};
  std::string kubeconfig_ = cluster_.dir() + "/contexts.kubeconfig";
  KubectlPluginDir plugin_;
};

TEST_F(KubectlPluginTest, NamespaceAndContextFlagsChooseTheMachineWithoutAClientConfiguration) {
  if (!HaveKubectl()) GTEST_SKIP() << "kubectl is not installed (scripts/install-deps --test installs it)";
  ASSERT_FALSE(std::filesystem::exists(cluster_.home_dir() + "/.config/orx/config.yaml"));
  const std::vector<std::vector<std::string>> lines = {
      {"vm", "web-console", "web-2", "-n", "prod", "--context", "dev"},
      {"vm", "--context", "dev", "-n", "prod", "web-console", "web-2"},
      {"vm", "--context=prod", "web-console", "--namespace=prod", "web-2"},
  };
  for (const auto& line : lines) {
    auto run = Kubectl(line);
    ASSERT_EQ(run.exit_code, 0) << testing::PrintToString(line) << "\n" << run.Describe();
    EXPECT_THAT(run.out, HasSubstr("Successfully created a new WebConsoleRequest 'web-2-"));
    EXPECT_THAT(run.out, HasSubstr("' in namespace 'prod'\n"));
    EXPECT_EQ(QueryParam(PrintedUrl(run.out), "namespace"), "prod");
  }
  // Without the flags the kubeconfig's own current context is used, as by kubectl.
  auto unflagged = Kubectl({"vm", "web-console", "web-2"});
  EXPECT_EQ(unflagged.exit_code, 1);
  EXPECT_THAT(unflagged.err, HasSubstr("The API server https://127.0.0.1:1 of the kubeconfig's current context"));
}

TEST_F(KubectlPluginTest, CompletionFollowsTheFlagsOnTheLine) {
  if (!HaveKubectl()) GTEST_SKIP() << "kubectl is not installed (scripts/install-deps --test installs it)";
  const struct {
    std::vector<std::string> words;
    std::string want;
  } cases[] = {
      // Namespaces: the kubeconfig's (prod) and the cluster's (default, prod), through the context given.
      {{"web-console", "--context", "dev", "-n", ""}, "default\nprod\n"},
      {{"web-console", "--context", "dev", "--namespace", "p"}, "prod\n"},
      // Machines of the namespace or context given so far on the line.
      {{"web-console", "--context", "dev", ""}, "web-1\tPoweredOn\n"},
      {{"web-console", "--context", "dev", "-n", "prod", ""}, "web-2\tPoweredOn\n"},
      {{"--context", "prod", "web-console", ""}, "web-2\tPoweredOn\n"},
      // The kubeconfig's names.
      {{"web-console", "--context", ""}, "dev\nnowhere\nprod\n"},
      {{"--cluster", ""}, "closed\ndev\n"},
      {{"web-console", "--user", "s"}, "stranger\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = {"__complete", "vm"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    auto run = Kubectl(words);
    ASSERT_EQ(run.exit_code, 0) << run.Describe();
    EXPECT_EQ(Candidates(run), c.want) << testing::PrintToString(c.words) << "\n" << run.err;
  }
}

// kubectl itself is the reference for what the flags mean: the same flags give the same outcome
// for `kubectl get` and for the plugin, and the same message where kubectl names the fault.
TEST_F(KubectlPluginTest, FlagsMeanWhatTheyMeanToKubectl) {
  if (!HaveKubectl()) GTEST_SKIP() << "kubectl is not installed (scripts/install-deps --test installs it)";
  const struct {
    std::vector<std::string> flags;
    std::string message;  // kubectl's, after "error: "; empty: the outcome alone is compared
  } cases[] = {
      {{"--context", "prod"}, ""},
      {{"--context", "dev", "-n", "prod"}, ""},
      {{"--cluster", "dev"}, ""},
      {{"--cluster", "dev", "--user", "stranger"}, ""},
      {{"--context", "dev", "--token", "wrong"}, ""},
      {{"--context", "nowhere", "-s", cluster_.address()}, ""},
      {{"--context", "dev", "--insecure-skip-tls-verify"}, ""},
      {{"--context", "dev", "--certificate-authority", "/nonexistent/ca.pem"}, ""},
      {{"--context", "dev", "--kubeconfig", cluster_.kubeconfig_path()}, ""},
      {{"--kubeconfig", cluster_.kubeconfig_path()}, ""},
      {{"--kubeconfig", "/nonexistent/kubeconfig"}, ""},
      {{"--context", "dev", "--as", "someone-else"}, ""},
      {{"--context", "dev", "--as-group", "admins"}, ""},
      {{"--context", "dev", "--request-timeout", "5s"}, ""},
      // The longest limits that fit in nanoseconds are limits like any other, not ones already past.
      {{"--context", "dev", "--request-timeout", "9223372036"}, ""},
      {{"--context", "dev", "--request-timeout", "2562047h47m16s"}, ""},
      {{"--context", "dev", "--request-timeout", "soon"},
       "Invalid timeout value. Timeout must be a single integer in seconds, or an integer followed by a "
       "corresponding time unit (e.g. 1s | 2m | 3h)"},
      {{"--context", "missing"}, "context \"missing\" does not exist"},
      {{"--context", "dev", "--cluster", "missing"}, "cluster \"missing\" does not exist"},
      {{"--context", "dev", "--user", "missing"}, "auth info \"missing\" does not exist"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> get = {"get", "virtualmachines", "web-2", "-n", "prod"};
    std::vector<std::string> ours = {"vm", "web-console", "web-2", "-n", "prod", "--short"};
    get.insert(get.end(), c.flags.begin(), c.flags.end());
    ours.insert(ours.end(), c.flags.begin(), c.flags.end());
    auto theirs = Kubectl(get);
    auto run = Kubectl(ours);
    const std::string what =
        testing::PrintToString(c.flags) + "\nkubectl: " + theirs.Describe() + "\nplugin: " + run.Describe();
    EXPECT_EQ(run.exit_code, theirs.exit_code) << what;
    if (c.message.empty()) continue;
    EXPECT_THAT(theirs.err, HasSubstr("error: " + c.message + "\n")) << what;
    EXPECT_THAT(run.err, HasSubstr("Error: " + c.message + "\n")) << what;
  }
}

// Where kubectl would wrap a limit or send its requests elsewhere, the plugin refuses, before any
// request.
TEST_F(KubectlPluginTest, RefusesLimitsThatWrapAndAddressesThatMisroute) {
  const struct {
    std::vector<std::string> flags;
    std::string error;  // the "Error: " line
  } cases[] = {
      {{"--request-timeout", "18446744074"},
       "Invalid timeout value. Timeout must be a single integer in seconds, or an integer followed by a "
       "corresponding time unit (e.g. 1s | 2m | 3h)"},
      {{"--request-timeout", "2562047h47m17s"},
       "Invalid timeout value. Timeout must be a single integer in seconds, or an integer followed by a "
       "corresponding time unit (e.g. 1s | 2m | 3h)"},
      {{"-s", cluster_.address() + "/#frag"},
       "the server address \"" + cluster_.address() +
           "/#frag\" has a fragment; it may hold only a scheme, a host, a port and a path"},
      {{"--server", cluster_.address() + "/?a=b"},
       "the server address \"" + cluster_.address() +
           "/?a=b\" has a query; it may hold only a scheme, a host, a port and a path"},
  };
  const auto sent_before = cluster_.RequestLog().size();
  for (const auto& c : cases) {
    std::vector<std::string> args = {"web-console", "web-1", "--context", "dev"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto run = Plugin(args);
    EXPECT_EQ(run.exit_code, 1) << run.Describe();
    EXPECT_THAT(run.err, HasSubstr("\nError: " + c.error + "\n")) << run.Describe();
  }
  EXPECT_EQ(cluster_.RequestLog().size(), sent_before);
}

TEST_F(KubectlPluginTest, CompletionScriptAndDocsUseTheNameItRunsAs) {
  auto bash = Plugin({"completion", "bash"});
  ASSERT_EQ(bash.exit_code, 0) << bash.Describe();
  EXPECT_THAT(bash.out, HasSubstr("complete -o default -F _kubectl_vm_complete 'kubectl-vm'\n"));

  testsupport::TempDir docs;
  auto generated = Plugin({"generate-docs", "-d", docs.path()});
  ASSERT_EQ(generated.exit_code, 0) << generated.Describe();
  auto files = docs.Files();
  std::vector<std::string> names;
  for (const auto& [name, content] : files) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"kubectl.md", "kubectl_vm.md", "kubectl_vm_web-console.md"}));
  const std::string& page = files["kubectl_vm_web-console.md"];
  EXPECT_THAT(page, HasSubstr("```\nkubectl vm web-console NAME [flags]\n```"));
  EXPECT_THAT(page, HasSubstr("  -n, --namespace string"));
  EXPECT_THAT(page, HasSubstr("* [kubectl vm](kubectl_vm.md)"));
  EXPECT_THAT(page, Not(HasSubstr("orx")));
}

TEST(OrxMode, HasNoConnectionFlags) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"web-console", "web-1", "-n", "prod"}, "Error: unknown shorthand flag: 'n' in -n\n"},
      {{"--context", "dev", "web-console", "web-1"}, "Error: unknown command \"dev\" for \"vm\"\n"},
      {{"web-console", "web-1", "--kubeconfig=/x"}, "Error: unknown flag: --kubeconfig\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {BinPath("vm")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto run = RunProgram(RunOptions(argv).SetEnv("KUBECONFIG", "/nonexistent"));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_THAT(run.err, ::testing::StartsWith(c.error)) << run.err;
  }
  auto help = RunProgram(RunOptions({BinPath("vm"), "web-console", "--help"}));
  EXPECT_THAT(help.out, Not(HasSubstr("--namespace")));
}

}  // namespace
}  // namespace orx::e2e
