// Credential plugins that talk to the user: what they write on standard error reaches the user,
// and on a terminal they may read the user's answer.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/e2e_helpers.h"
#include "tests/support/temp_dir.h"

namespace orx::e2e {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

// A device-code login: the plugin asks on standard error and wants the answer on a terminal.
std::string LoginPlugin(const std::string& dir, const std::string& token) {
  // The script saves KUBERNETES_EXEC_INFO before anything else, so the file shows that it ran even
  // when the login fails. It reads an answer only if its standard input is a terminal; otherwise
  // the answer stays "none" and it exits with 2, the code the failing cases look for. The token
  // goes to the inner printf as an argument for %s, not as part of its format.
  return "#!/bin/sh\n"
         "printf '%s' \"$KUBERNETES_EXEC_INFO\" > " +
         dir +
         "/info\n"
         "echo 'To sign in, open https://login.invalid/device and enter the code WXYZ-1234' >&2\n"
         "answer=none\n"
         "if [ -t 0 ]; then read -r answer; fi\n"
         "[ \"$answer\" = let-me-in ] || { echo \"no answer from a terminal\" >&2; exit 2; }\n"
         "printf "
         "'{\"apiVersion\":\"client.authentication.k8s.io/"
         "v1\",\"kind\":\"ExecCredential\",\"status\":{\"token\":\"%s\"}}\\n' " +
         token + "\n";
}

TEST(ExecPluginE2E, ThePluginTalksToTheUserOnlyWhereItMay) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  testsupport::TempDir dir("exec-plugin-e2e");
  std::string plugin = dir.Join("login");
  ASSERT_TRUE(testsupport::WriteFile(plugin, LoginPlugin(dir.path(), cluster.token())));
  ::chmod(plugin.c_str(), 0755);
  std::string original = testsupport::ReadFile(cluster.kubeconfig_path());
  // The offset belongs to the unchanged text; each case edits a fresh copy of that text, so it
  // holds for all of them.
  auto at = original.find("token: " + cluster.token());
  ASSERT_NE(at, std::string::npos) << original;

  // The mode and the terminal decide together. "IfAvailable" works with or without a terminal, but
  // this plugin needs the answer and fails without one; "Never" withholds the terminal even when
  // there is one; "Always" without a terminal is refused before the plugin starts.
  struct Case {
    std::string mode;
    bool terminal;  // standard input is a terminal with the answer typed
    int exit_code;
    std::vector<std::string> err;  // parts of standard error
  } cases[] = {
      {"IfAvailable", true, 0, {"enter the code WXYZ-1234\n"}},
      {"Always", true, 0, {"enter the code WXYZ-1234\n"}},
      {"IfAvailable",
       false,
       1,
       {"enter the code WXYZ-1234\n", "no answer from a terminal\n", "failed with exit code 2"}},
      {"Never", true, 1, {"enter the code WXYZ-1234\n", "no answer from a terminal\n", "failed with exit code 2"}},
      {"Always",
       false,
       1,
       {"getting credentials: exec plugin cannot support interactive mode: standard input is not a terminal"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode + (c.terminal ? " on a terminal" : " without one"));
    std::string kubeconfig = original;
    // 7 is the length of "token: ", so the whole entry, name and value, gives way to the exec
    // entry.
    kubeconfig.replace(at, 7 + cluster.token().size(),
                       "exec: {command: " + plugin +
                           ", apiVersion: client.authentication.k8s.io/v1, interactiveMode: " + c.mode + "}");
    std::string kubeconfig_path = dir.Join("kubeconfig");
    // The info file of the case before is removed next, or a plugin that never ran would seem to
    // have left one.
    ASSERT_TRUE(testsupport::WriteFile(kubeconfig_path, kubeconfig));
    ::unlink(dir.Join("info").c_str());

    int master = -1, terminal = -1;
    // Each case gets its own terminal, so an answer left unread, as under "Never", cannot reach
    // the next case.
    ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    // Nine characters and the newline make 10 bytes. The newline matters: a terminal in its usual
    // line mode hands over input only once a line is complete.
    ASSERT_EQ(::write(master, "let-me-in\n", 10), 10);  // typed ahead; the terminal keeps it
    auto options = RunOptions({BinPath("vm"), "web-console", "web-1"})
                       .Env(cluster.ClientEnv())
                       .SetEnv("KUBECONFIG", kubeconfig_path)
                       .Timeout(60s);
    // Without this the program's standard input is not the terminal, although one was opened for
    // the case.
    if (c.terminal) options.StdinFd(terminal);
    auto run = RunProgram(options);
    ::close(terminal);
    ::close(master);

    ASSERT_FALSE(run.timed_out) << run.Describe();
    EXPECT_EQ(run.exit_code, c.exit_code) << run.Describe();
    // Only parts are compared, since the program's own messages stand on the same stream as the
    // plugin's.
    for (const auto& part : c.err) EXPECT_THAT(run.err, HasSubstr(part));
    // The credential is the plugin's answer to us, never shown.
    EXPECT_THAT(run.out + run.err, Not(HasSubstr(cluster.token())));
    std::string info = testsupport::ReadFile(dir.Join("info"));
    if (c.mode == "Always" && !c.terminal) {
      EXPECT_EQ(info, "");  // refused before the plugin ran
    } else {
      // The plugin is told "interactive":true only if there is a terminal and the mode allows its
      // use; "Never" on a terminal must still say false.
      bool interactive = c.terminal && c.mode != "Never";
      EXPECT_THAT(info, HasSubstr(interactive ? "\"interactive\":true" : "\"interactive\":false"));
    }
  }
}

// An expiry past 2262 is in the future like any other: the credential serves the whole run.
TEST(ExecPluginE2E, AFarExpiryKeepsTheCredentialForTheWholeRun) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  testsupport::TempDir dir("exec-far-expiry");
  std::string plugin = dir.Join("plugin");
  // Each start of the plugin adds one line to the runs file, which makes that file a count.
  // Nanoseconds since 1970 in a signed 64-bit number end in 2262, so the year 9999 would overflow
  // such a number and could look like the past.
  ASSERT_TRUE(testsupport::WriteFile(plugin, "#!/bin/sh\necho run >> " + dir.Join("runs") +
                                                 "\nprintf '{\"apiVersion\":\"client.authentication.k8s.io/v1\","
                                                 "\"kind\":\"ExecCredential\",\"status\":{\"token\":\"" +
                                                 cluster.token() +
                                                 "\",\"expirationTimestamp\":\"9999-12-31T23:59:59Z\"}}\\n'\n"));
  ::chmod(plugin.c_str(), 0755);
  std::string kubeconfig = testsupport::ReadFile(cluster.kubeconfig_path());
  auto at = kubeconfig.find("token: " + cluster.token());
  ASSERT_NE(at, std::string::npos) << kubeconfig;
  // "Never" suits this plugin, which asks nothing, so the run needs no terminal.
  kubeconfig.replace(
      at, 7 + cluster.token().size(),
      "exec: {command: " + plugin + ", apiVersion: client.authentication.k8s.io/v1, interactiveMode: Never}");
  ASSERT_TRUE(testsupport::WriteFile(dir.Join("kubeconfig"), kubeconfig));

  auto run = RunProgram(RunOptions({BinPath("vm"), "web-console", "web-1"})
                            .Env(cluster.ClientEnv())
                            .SetEnv("KUBECONFIG", dir.Join("kubeconfig")));
  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  // Several requests must have been made, or a single start of the plugin would say nothing about
  // keeping the credential.
  EXPECT_GE(cluster.RequestLog().size(), 3u);
  // One line means one start: the later requests used the credential already obtained.
  EXPECT_EQ(testsupport::ReadFile(dir.Join("runs")), "run\n");
}

}  // namespace
}  // namespace orx::e2e
