// web-console without a name on a terminal: the namespace's machines to choose from, typed into a
// pseudo-terminal as a user would; and everywhere else the argument error as it always was.
#include <gmock/gmock.h>

#include <algorithm>
#include <regex>

#include "tests/e2e/e2e_helpers.h"

namespace orx::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::string_view kQuestion = "Choose a virtual machine in namespace default";
const std::string kDown = "\x1b[B";

// One run of the program with all three streams on a terminal of its own.
class TerminalRun {
 public:
  TerminalRun(const testsupport::EnvChanges& env, std::vector<std::string> argv) {
    auto pid = testsupport::Spawn({std::move(argv), testsupport::BuildEnvironment(env, false), "", pty_.slave(),
                                   pty_.slave(), pty_.slave(), pty_.slave()});
    EXPECT_TRUE(pid) << pid.error().message();
    if (pid) pid_ = *pid;
  }
  ~TerminalRun() {
    if (pid_ > 0) Wait();
  }

  testsupport::PtySession& pty() { return pty_; }
  // The exit status; a run that hangs is ended by the terminal's hang-up.
  int Wait() {
    if (pid_ <= 0) return -1;
    pty_.Screen();
    int status = testsupport::WaitExit(pid_);
    pid_ = -1;
    return status;
  }
  // What the terminal showed, with its line ends as the program wrote them.
  std::string Text() { return std::regex_replace(pty_.Screen(), std::regex("\r\n"), "\n"); }

 private:
  testsupport::PtySession pty_;
  pid_t pid_ = -1;
};

testsupport::EnvChanges TerminalEnv(const DevCluster& cluster) {
  auto env = cluster.ClientEnv();
  env["TERM"] = "xterm";
  return env;
}

std::vector<std::string> Vm(std::vector<std::string> args) {
  args.insert(args.begin(), BinPath("vm"));
  return args;
}

int Count(const std::vector<std::string>& log, const std::string& part) {
  return static_cast<int>(
      std::count_if(log.begin(), log.end(), [&](const std::string& line) { return line.find(part) != line.npos; }));
}
int Lists(const std::vector<std::string>& log) {
  return static_cast<int>(std::count_if(log.begin(), log.end(), [](const std::string& line) {
    return line.ends_with("GET /apis/vm.orx.dev/v1alpha2/namespaces/default/virtualmachines");
  }));
}

const std::string kPost = "POST ";

DevClusterOptions FourMachines() {
  return DevClusterOptions().Machines({{"web-2"}, {"off-1", "PoweredOff"}, {"web-1"}, {"db-1", "Suspended"}});
}

// Sorted, each with its power state, the powered-off one marked and the first one that can have a
// console focused; typing narrows the list and Enter runs web-console for the one chosen.
TEST(MachinePicker, ListsTheNamespaceAndRunsForTheChoice) {
  DevCluster cluster(FourMachines());
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  TerminalRun run(TerminalEnv(cluster), Vm({"web-console", "--short"}));
  ASSERT_TRUE(run.pty().Expect(kQuestion)) << run.pty().Screen();
  ASSERT_TRUE(run.pty().Expect("web-2")) << run.pty().Screen();
  const std::string first_frame = run.Text();
  const auto db = first_frame.find("db-1"), off = first_frame.find("off-1"), web1 = first_frame.find("web-1"),
             web2 = first_frame.find("web-2");
  EXPECT_TRUE(db < off && off < web1 && web1 < web2) << first_frame;
  EXPECT_THAT(first_frame, HasSubstr("db-1\x1b[0m   Suspended\n"));  // focused: the first one not powered off
  EXPECT_THAT(first_frame, HasSubstr("off-1  PoweredOff (no console until powered on)\n"));
  EXPECT_THAT(first_frame, HasSubstr("web-1  PoweredOn\n"));

  run.pty().Type("web");
  ASSERT_TRUE(run.pty().Expect("web")) << run.pty().Screen();
  run.pty().Type(kDown + "\r");  // web-1 is focused first among the matches, web-2 below it
  ASSERT_TRUE(run.pty().Expect("WebConsole URL: https://")) << run.pty().Screen();
  EXPECT_EQ(run.Wait(), 0) << run.Text();
  EXPECT_THAT(run.Text(), HasSubstr(std::string(kQuestion) + "\x1b[0m \x1b[36mweb-2\x1b[0m\n"));

  const auto log = cluster.RequestLog();
  EXPECT_EQ(Lists(log), 1) << ::testing::PrintToString(log);
  EXPECT_EQ(Count(log, "GET /apis/vm.orx.dev/v1alpha2/namespaces/default/virtualmachines/web-2"), 1);
  EXPECT_EQ(Count(log, kPost), 1);
}

// Choosing a powered-off machine fails as naming it does; leaving sends nothing and says nothing.
TEST(MachinePicker, PoweredOffChoiceFailsAndLeavingEndsWith130) {
  DevCluster cluster(FourMachines());
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  {
    TerminalRun run(TerminalEnv(cluster), Vm({"web-console"}));
    ASSERT_TRUE(run.pty().Expect("web-2")) << run.pty().Screen();
    run.pty().Type(kDown + "\r");
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_THAT(run.Text(),
                HasSubstr("Error: VM is in powered off state. Please power on the VM to generate a WebConsole URL\n"));
  }
  for (const std::string key : {"\x1b", "\x03", "of\x03"}) {
    SCOPED_TRACE(testing::PrintToString(key));
    TerminalRun run(TerminalEnv(cluster), Vm({"web-console"}));
    ASSERT_TRUE(run.pty().Expect("web-2")) << run.pty().Screen();
    run.pty().Type(key);
    EXPECT_EQ(run.Wait(), 130) << run.Text();
    const std::string text = run.Text();
    EXPECT_THAT(text, Not(HasSubstr("Error")));
    EXPECT_THAT(text, Not(HasSubstr("[i]")));
    EXPECT_THAT(text, HasSubstr("\x1b[?25h"));  // the cursor is back
  }
  const auto log = cluster.RequestLog();
  EXPECT_EQ(Count(log, kPost), 0) << ::testing::PrintToString(log);
  EXPECT_EQ(Count(log, "virtualmachines/"), 1);  // only the powered-off one was read
}

TEST(MachinePicker, EmptyNamespaceSaysSo) {
  DevCluster cluster(
      DevClusterOptions().Machines({{"web-1", "PoweredOn", {}, "prod"}}).AllowedNamespaces({"default", "prod"}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  TerminalRun run(TerminalEnv(cluster), Vm({"web-console"}));
  EXPECT_EQ(run.Wait(), 1);
  EXPECT_THAT(run.Text(), HasSubstr("Error: no virtual machines to choose from in namespace \"default\"\n"));
  EXPECT_THAT(run.Text(), Not(HasSubstr("Choose")));
}

// kubectl's -n chooses the namespace that is listed, as it chooses the one that is asked.
TEST(MachinePicker, KubectlModeListsTheNamespaceOfItsFlags) {
  DevCluster cluster(DevClusterOptions()
                         .Machines({{"web-1"}, {"db-9", "PoweredOn", {}, "prod"}})
                         .AllowedNamespaces({"default", "prod"}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  KubectlPluginDir plugin;
  auto env = TerminalEnv(cluster);
  env["ORX_CONFIG"] = std::nullopt;
  TerminalRun run(env, {plugin.dir.Join("kubectl-vm"), "web-console", "-n", "prod", "--short"});
  ASSERT_TRUE(run.pty().Expect("Choose a virtual machine in namespace prod")) << run.pty().Screen();
  ASSERT_TRUE(run.pty().Expect("db-9")) << run.pty().Screen();
  run.pty().Type("\r");
  EXPECT_EQ(run.Wait(), 0) << run.Text();
  EXPECT_THAT(run.Text(), HasSubstr("WebConsole URL: https://"));
  EXPECT_THAT(run.Text(), Not(HasSubstr("web-1")));
}

// With -o, or when the list cannot be had (an error, a server that never answers within the
// limit, no kubeconfig), the argument error and its hint are exactly those of a run off a
// terminal, and nothing is asked.
TEST(MachinePicker, WithoutAListTheArgumentErrorStaysAsItWas) {
  const std::string kArgumentError =
      "Error: requires at least 1 arg(s), only received 0\n"
      "[i] A virtual machine name is needed: orx vm web-console <VM_NAME>\n"
      "[i] Run 'orx vm --help' for usage\n";
  DevCluster cluster(FourMachines());
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  DevCluster failing(FourMachines().Faults({"machine-list:500"}));
  ASSERT_TRUE(failing.Start()) << failing.ServerLog();
  DevCluster silent(FourMachines().Faults({"stall:machine-list"}));
  ASSERT_TRUE(silent.Start()) << silent.ServerLog();

  struct Case {
    std::string name;
    const DevCluster* cluster;
    std::vector<std::string> args;
    testsupport::EnvChanges env;
  } cases[] = {
      {"-o json", &cluster, {"web-console", "-o", "json"}, {}},
      {"list answers 500", &failing, {"web-console"}, {}},
      {"list never answered", &silent, {"web-console"}, {{"ORX_VM_TEST_LIMITS", "completion=500ms"}}},
      {"no kubeconfig", &cluster, {"web-console"}, {{"KUBECONFIG", "/nonexistent"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto env = TerminalEnv(*c.cluster);
    for (const auto& [k, v] : c.env) env[k] = v;
    TerminalRun run(env, Vm(c.args));
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_EQ(run.Text(), kArgumentError);
    EXPECT_EQ(Count(c.cluster->RequestLog(), kPost), 0);
  }
  EXPECT_EQ(Lists(cluster.RequestLog()), 0);  // -o asks for nothing
}

}  // namespace
}  // namespace orx::e2e
