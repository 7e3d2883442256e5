// The wait for the console URL on a terminal: a spinner with the elapsed seconds on standard
// error, erased before the URL; nothing of it anywhere else.
#include <gmock/gmock.h>
#include <signal.h>
#include <unistd.h>

#include "tests/e2e/e2e_helpers.h"
#include "tests/support/pty_session.h"

namespace orx::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs vm with both output streams on a pseudo-terminal; what the terminal showed.
std::string RunOnTerminal(const DevCluster& cluster, const std::vector<std::string>& args,
                          testsupport::EnvChanges env_changes = {}) {
  testsupport::PtySession pty;
  auto env_map = cluster.ClientEnv();
  for (auto& [k, v] : env_changes) env_map[k] = v;
  std::vector<std::string> argv = {BinPath("vm")};
  argv.insert(argv.end(), args.begin(), args.end());
  auto pid = testsupport::Spawn(
      {argv, testsupport::BuildEnvironment(env_map, false), "", -1, pty.slave(), pty.slave(), pty.slave()});
  if (!pid) {
    ADD_FAILURE() << pid.error().message();
    return "";
  }
  EXPECT_TRUE(pty.Expect("WebConsole URL: ")) << pty.Screen();
  EXPECT_EQ(testsupport::WaitExit(*pid), 0);
  return pty.Screen();
}

TEST(WaitSpinner, CountsSecondsAndIsErasedBeforeTheUrl) {
  // The controller answers after 1.5s, so the elapsed time moves on at least once.
  DevCluster cluster(DevClusterOptions().Machines({{"web-1", "PoweredOn", {"delay:1500ms"}}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  for (const char* extra : {"--short", "--verbose=0"}) {
    SCOPED_TRACE(extra);
    const std::string screen = RunOnTerminal(cluster, {"web-console", "web-1", extra}, {{"TERM", "xterm"}});
    EXPECT_THAT(screen, HasSubstr("Waiting for the console URL (0s)"));
    EXPECT_THAT(screen, HasSubstr("Waiting for the console URL (1s)"));
    const auto last_frame = screen.rfind("Waiting for the console URL");
    const auto url = screen.find("WebConsole URL: ");
    ASSERT_NE(url, std::string::npos);
    ASSERT_LT(last_frame, url);
    // The last thing between the final frame and the URL is the erase of the line.
    EXPECT_NE(screen.substr(last_frame, url - last_frame).find("\r\033[K"), std::string::npos) << screen;
  }
}

// The server's wait is the one pause the user would not understand: while the spinner shows, it
// is the spinner's note as well as a warning.
TEST(WaitSpinner, AWaitTheServerAsksForIsItsNote) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}).Faults({"throttle:watch"}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  const std::string screen = RunOnTerminal(cluster, {"web-console", "web-1", "--short"}, {{"TERM", "xterm"}});
  EXPECT_THAT(screen, HasSubstr("[!] The server answered 429 to GET "));
  EXPECT_THAT(screen, HasSubstr("Waiting for the console URL (0s): the server asked to wait 1s")) << screen;
}

TEST(WaitSpinner, TimingTraceTurnsItOff) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  const std::string screen = RunOnTerminal(cluster, {"web-console", "web-1", "--verbose", "6"}, {{"TERM", "xterm"}});
  EXPECT_THAT(screen, HasSubstr(" milliseconds"));
  EXPECT_THAT(screen, Not(HasSubstr("Waiting for the console URL")));
}

// Ctrl-C (from the terminal), SIGTERM and SIGHUP during the wait: the line is erased and the
// cursor shown again, and the run still ends by the signal, as the shell expects.
TEST(WaitSpinner, ASignalErasesTheLineAndStillEndsTheRun) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1", "PoweredOn", {"no-answer"}}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    testsupport::PtySession pty;
    auto env = cluster.ClientEnv();
    env["TERM"] = "xterm";
    auto pid = SpawnVmOnTerminal(pty, env, {"web-console", "web-1"});
    ASSERT_TRUE(pid) << pid.error().message();
    ASSERT_TRUE(pty.Expect("Waiting for the console URL (0s)")) << pty.Screen();
    EXPECT_THAT(pty.Screen(), HasSubstr("\033[?25l"));  // hidden while it spins
    if (sig == SIGINT) {
      pty.Type("\x03");
    } else {
      ::kill(*pid, sig);
    }
    EXPECT_EQ(testsupport::WaitExit(*pid), 128 + sig) << pty.Screen();
    const std::string screen = pty.Screen();
    const auto last_frame = screen.rfind("Waiting for the console URL");
    ASSERT_NE(last_frame, std::string::npos);
    EXPECT_NE(screen.find("\r\033[K\033[?25h", last_frame), std::string::npos) << screen;
  }
}

TEST(WaitSpinner, DumbTerminalGetsNone) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  const std::string screen = RunOnTerminal(cluster, {"web-console", "web-1"}, {{"TERM", "dumb"}});
  EXPECT_THAT(screen, Not(HasSubstr("Waiting for the console URL")));
  EXPECT_THAT(screen, Not(HasSubstr("\033[K")));
}

}  // namespace
}  // namespace orx::e2e
