// The portal road: one active cloud portal context gives a portal URL, asking for a project name
// when the context has none.
#include <gmock/gmock.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"
#include "tests/vm_webconsole/e2e_helpers.h"

namespace orx::e2e {
namespace {

using ::testing::HasSubstr;

// The metadata is pasted into the context's entry as it is: it must be indented by four spaces to
// belong to that entry and end with a line feed. An empty string gives a context without metadata.
std::string PortalConfig(const std::string& metadata) {
  return "contexts:\n  - name: portal\n    contextType: brevant\n" + metadata + "currentContext:\n  brevant: portal\n";
}

// Both runs must print exactly the same output, so --short changes nothing on this road. The URL
// is built from the project, the namespace and the machine: p1/default/web-1.
TEST(PortalRoad, ProjectFromTheContextNeedsNoQuestion) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  ASSERT_TRUE(testsupport::WriteFile(cluster.orx_config_path(), PortalConfig("    additionalMetadata:\n      projectName: p1\n")));
  for (const char* flag : {"", "--short"}) {
    std::vector<std::string> args = {"web-console", "web-1"};
    // The empty string stands for a run without the flag; passed on, it would count as a second
    // machine name.
    if (*flag) args.emplace_back(flag);
    auto run = RunVm(cluster, args);
    ASSERT_EQ(run.exit_code, 0) << run.Describe();
    EXPECT_EQ(run.out, "WebConsole URL: https://127.0.0.1/automation/#/machines/remote-console/p1/default/web-1\n");
    EXPECT_EQ(run.err, "[i] Successfully set up kube config\n");
  }
  // A portal URL needs no request object, so the API server must not have seen a POST in either
  // run.
  for (const auto& line : cluster.RequestLog()) EXPECT_THAT(line, ::testing::Not(HasSubstr("POST"))) << line;
}

// A project name that is absent, null, empty or a number (42) counts as missing, and each of these
// leads to the question. The answer comes through standard input, and the p2 in the URL shows that
// it was used.
TEST(PortalRoad, MissingProjectIsAskedForOnAPipe) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  for (const std::string& metadata : {std::string(), std::string("    additionalMetadata: {projectName: null}\n"),
                                      std::string("    additionalMetadata: {projectName: \"\"}\n"),
                                      std::string("    additionalMetadata: {projectName: 42}\n")}) {
    // The cluster serves all the runs; the configuration file is replaced before each.
    ASSERT_TRUE(testsupport::WriteFile(cluster.orx_config_path(), PortalConfig(metadata)));
    // An answer of blanks is refused and asked again; blanks around a name are trimmed.
    auto run = RunVm(cluster, {"web-console", "web-1"}, "   \n  p2  \n");
    ASSERT_EQ(run.exit_code, 0) << run.Describe();
    EXPECT_THAT(run.out, HasSubstr("WebConsole URL: https://127.0.0.1/automation/#/machines/remote-console/p2/default/web-1\n"));
  }
  // Input that ends before an answer is a failure, never a hang.
  auto eof = RunVm(cluster, {"web-console", "web-1"}, "");
  EXPECT_EQ(eof.exit_code, 1) << eof.Describe();
  EXPECT_THAT(eof.err, HasSubstr("Error: "));
}

// The question on a real terminal: a rejected answer shows the validator's message, then the
// accepted one gives the URL.
TEST(PortalRoad, QuestionAnsweredOnAPseudoTerminal) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  ASSERT_TRUE(testsupport::WriteFile(cluster.orx_config_path(), PortalConfig("")));
  // The environment is prepared before the fork, which leaves little for the child to do but
  // execve. The pointers in envp lead into the strings of env, so env must not change after this.
  auto env = testsupport::BuildEnvironment(cluster.ClientEnv(), false);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string vm = BinPath("vm");
  int master = -1;
  // The child has the terminal as input, output and error, so the screen text below holds
  // everything it writes.
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    char* argv[] = {vm.data(), const_cast<char*>("web-console"), const_cast<char*>("web-1"), nullptr};
    execve(vm.c_str(), argv, envp.data());
    _exit(127);
  }
  std::string screen;
  // Collects output until the wanted text is there, giving up after 200 rounds of at most 100 ms,
  // about 20 seconds of silence. It searches everything read since the start, so each call needs a
  // text that has not been on the screen before.
  auto read_until = [&](const std::string& want) {
    char buf[4096];
    for (int i = 0; i < 200 && screen.find(want) == std::string::npos; ++i) {
      // select changes the set, and on Linux the timeout too, so both are made anew in each round.
      fd_set set;
      FD_ZERO(&set);
      FD_SET(master, &set);
      timeval tv{0, 100'000};
      if (select(master + 1, &set, nullptr, nullptr, &tv) > 0) {
        auto n = read(master, buf, sizeof buf);
        // On Linux a read from the master fails with EIO once the child's side is closed; the
        // search after the loop then decides.
        if (n <= 0) break;
        screen.append(buf, static_cast<std::size_t>(n));
      }
    }
    return screen.find(want) != std::string::npos;
  };
  EXPECT_TRUE(read_until("Provide the project name of the namespace")) << screen;
  // Enter on a terminal sends a carriage return, not a line feed. Three blanks and the return make
  // the four bytes.
  ASSERT_EQ(write(master, "   \r", 4), 4);
  EXPECT_TRUE(read_until("Sorry, your reply was invalid: value contains only spaces")) << screen;
  ASSERT_EQ(write(master, "p3\r", 3), 3);
  EXPECT_TRUE(read_until("remote-console/p3/default/web-1")) << screen;
  int status = 0;
  // The wait comes before the close, as closing the master hangs up the terminal and could end the
  // child with SIGHUP before it exits by itself.
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
}

}  // namespace
}  // namespace orx::e2e
