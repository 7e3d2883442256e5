// Everyday use end to end: errors that say what to do, --open, and running as kubectl's plugin.
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "cmd/plugin/vm/browser.h"
#include "tests/e2e/e2e_helpers.h"
#include "tests/support/temp_dir.h"

namespace orx::e2e {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using testsupport::TempDir;
using testsupport::WriteFile;

// Runs the vm program as a child process against a development cluster and checks its exit status,
// output and standard error word for word. The hint tests break one thing at a time, such as the
// configuration file, the server or the expiry, and read the line printed under the error. The
// browser tests point BROWSER at small shell scripts that leave files behind, because the opener
// runs apart from the program and its effect has to be read from disk. The plugin tests start the
// same binary through links with kubectl's plugin names. A cluster must be started before its
// paths and environment are used.
const std::string kRunHelp = "[i] Run 'orx vm --help' for usage\n";

TEST(FailureHints, ActiveContextsNameTheFileAndTheCount) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  // An empty file holds no context and must give 0; the second configuration has a kubernetes and
  // a brevant context active at once and must give 2. Both miss the required count of one, from
  // below and from above.
  for (const auto& [config, count] : {std::pair{std::string(), "0"}, std::pair{kTwoActiveContexts, "2"}}) {
    ASSERT_TRUE(WriteFile(cluster.orx_config_path(), config));
    auto run = RunVm(cluster, {"web-console", "web-1"});
    EXPECT_EQ(run.exit_code, 1) << run.Describe();
    // Matching the end leaves room for progress lines above the error, and still proves that
    // nothing follows the usage hint.
    EXPECT_THAT(run.err, EndsWith("\nError: failed to get active context\n[i] Exactly one active \"kubernetes\" or "
                                  "\"brevant\" context is needed in the client configuration file " +
                                  cluster.orx_config_path() + " (from ORX_CONFIG); found " + count +
                                  "; kubectl vm needs no such file\n" + kRunHelp));
  }
  // Without ORX_CONFIG the default path is named, with the way to read another file.
  auto run = RunProgram(
      RunOptions({BinPath("vm"), "web-console", "web-1"}).Env(cluster.ClientEnv()).SetEnv("ORX_CONFIG", std::nullopt));
  // HintAfterError returns only the text between the "Error:" line and the "Run '" line, so
  // neither the "[i] " mark nor the usage line appears in the expected string.
  EXPECT_EQ(HintAfterError(run.err),
            "Exactly one active \"kubernetes\" or \"brevant\" context is needed in the client "
            "configuration file " +
                cluster.home_dir() +
                "/.config/orx/config.yaml (set "
                "ORX_CONFIG to read another); found 0; kubectl vm needs no such file")
      << run.err;
}

TEST(FailureHints, UnreachableServerIsNamedOnlyWhenItIsDown) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  // A server that answers, even with a failure, gets no hint that it is down.
  auto missing = RunVm(cluster, {"web-console", "nope"});
  EXPECT_EQ(missing.exit_code, 1);
  // The newline in front pins "Error:" to the start of a line that follows earlier output.
  EXPECT_THAT(missing.err, HasSubstr("\nError: requested target VM not found: default/nope\n"));
  EXPECT_THAT(missing.err, Not(HasSubstr("cannot be reached")));

  // The kubeconfig still names the stopped server's address, so the next run has a place to
  // connect to and nobody there to answer.
  ASSERT_TRUE(cluster.Stop());
  auto down = RunVm(cluster, {"web-console", "web-1"});
  EXPECT_EQ(down.exit_code, 1) << down.Describe();
  EXPECT_EQ(HintAfterError(down.err), "The API server " + cluster.address() +
                                          " of the kubeconfig's current context cannot be reached: is the cluster "
                                          "running? Did you specify the right host or port?")
      << down.err;
}

TEST(FailureHints, PortalRoadWithoutTerminalSaysWhereTheProjectGoes) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  // The context is active but has no projectName, so the program would have to ask for it.
  ASSERT_TRUE(WriteFile(cluster.orx_config_path(),
                        "contexts:\n  - name: portal\n    contextType: brevant\n"
                        "currentContext:\n  brevant: portal\n"));
  // Standard input is the empty string here, not a terminal, so no question can be put to the
  // user.
  auto run = RunVm(cluster, {"web-console", "web-1"}, "");
  EXPECT_EQ(run.exit_code, 1) << run.Describe();
  EXPECT_EQ(HintAfterError(run.err),
            "No terminal to ask on: set additionalMetadata.projectName of the context "
            "\"portal\" in the client configuration file " +
                cluster.orx_config_path() + " (from ORX_CONFIG)")
      << run.err;
}

TEST(FailureHints, ExpiredUrlIsWarnedAboutAndTheExpiryLineStays) {
  // With a lifetime of zero the URL is due the moment it is issued, so by the time it is printed
  // the remaining time is zero or below.
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}).Expiry("0s"));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  auto run = RunVm(cluster, {"web-console", "web-1"});
  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  // MatchesRegex must match the whole output, so the leading (.|\n)* takes up the earlier lines
  // and the expiry line has to be the last. Both "0s" and, say, "-1s" pass, depending on how long
  // the run took.
  EXPECT_THAT(
      run.out,
      MatchesRegex("(.|\n)*This URL is for one-time use and will expire at [^\n]+ \\(in about (-[0-9]+s|0s)\\)\n"));
  EXPECT_THAT(run.err,
              EndsWith("[!] The URL has already expired: the cluster's clock may be off; run the command again\n"));
}

TEST(OpenFlag, BrowserCommandsFollowTheBrowserConvention) {
  // A shell would cut this URL at "&" and run "$(x)"; the cases expect it back unchanged as one
  // argument.
  const std::string url = "https://h/p?a=1&b=$(x)";
  using Argv = std::vector<std::string>;
  // An unset, blank or colon-only value falls back to xdg-open. Otherwise colons separate commands
  // and spaces separate arguments; %s is replaced by the URL, and a command without %s gets the
  // URL as its last argument. "w3m:lynx %s:" therefore gives two commands, and the empty piece
  // after the last colon gives none.
  const struct {
    const char* browser;
    std::vector<Argv> commands;
  } cases[] = {
      {nullptr, {{"xdg-open", url}}},
      {"  ", {{"xdg-open", url}}},
      {"::", {{"xdg-open", url}}},
      {"firefox", {{"firefox", url}}},
      {"firefox --new-window", {{"firefox", "--new-window", url}}},
      {"lynx -dump %s", {{"lynx", "-dump", url}}},
      {"w3m:lynx %s:", {{"w3m", url}, {"lynx", url}}},  // each in turn
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vm::BrowserCommands(c.browser, url), c.commands) << (c.browser ? c.browser : "(unset)");
  }
}

// A BROWSER program that records the argument it was given.
struct RecordingBrowser {
  // Must stay the first member: members are initialised in the order they are declared, and the
  // two paths below are built from it.
  TempDir dir;
  std::string script = dir.Join("browser");
  std::string record = dir.Join("opened");

  RecordingBrowser() {
    // The script writes to a .tmp name and then renames it, so the record appears complete or not
    // at all; Opened only tests that it exists and could otherwise read half of it. Each argument
    // goes on its own line, which lets a test see where one ends.
    EXPECT_TRUE(WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + record + ".tmp\"\nmv \"" + record +
                                      ".tmp\" \"" + record + "\"\n"));
    chmod(script.c_str(), 0700);
  }
  // What it was given, once it ran; it runs detached, so it is waited for a little.
  std::string Opened() const {
    // 100 tries with 50 ms between them give the browser about 5 s.
    for (int i = 0; i < 100; ++i) {
      if (access(record.c_str(), F_OK) == 0) return testsupport::ReadFile(record);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "<not opened>";
  }
};

TEST(OpenFlag, BrowserGetsThePrintedUrlOnBothRoads) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  {
    RecordingBrowser browser;
    auto run = RunProgram(RunOptions({BinPath("vm"), "web-console", "web-1", "--open", "--short"})
                              .Env(cluster.ClientEnv())
                              .SetEnv("BROWSER", browser.script));
    ASSERT_EQ(run.exit_code, 0) << run.Describe();
    // A single line means the script got exactly one argument, the URL.
    EXPECT_EQ(browser.Opened(), PrintedUrl(run.out) + "\n");
    // Compared in full, so a warning about the browser would fail the test as well.
    EXPECT_EQ(run.err, "[i] Successfully set up kube config\n[i] Successfully generated a public/private key pair\n");
  }
  {
    // A new recorder has its own directory, so the record of the first road cannot be taken for
    // this one.
    RecordingBrowser browser;
    ASSERT_TRUE(WriteFile(cluster.orx_config_path(),
                          "contexts:\n  - name: portal\n    contextType: brevant\n"
                          "    additionalMetadata: {projectName: p1}\n"
                          "currentContext:\n  brevant: portal\n"));
    auto run = RunProgram(RunOptions({BinPath("vm"), "web-console", "web-1", "--open"})
                              .Env(cluster.ClientEnv())
                              .SetEnv("BROWSER", browser.script + " --new-window"));
    ASSERT_EQ(run.exit_code, 0) << run.Describe();
    // Two lines show that the flag and the URL arrived as separate arguments, in that order.
    EXPECT_EQ(browser.Opened(), "--new-window\n" + PrintedUrl(run.out) + "\n");
  }
}

TEST(OpenFlag, BrowsersAreTriedInOrderUntilOneStarts) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  RecordingBrowser browser;
  // Only the middle entry exists. The first must be passed over for the script to run at all, and
  // the last must not be reported once the script has started.
  auto run = RunProgram(RunOptions({BinPath("vm"), "web-console", "web-1", "--open", "--short"})
                            .Env(cluster.ClientEnv())
                            .SetEnv("BROWSER", "/nonexistent/first:" + browser.script + ":/nonexistent/last"));
  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(browser.Opened(), PrintedUrl(run.out) + "\n");
  // "[!]" marks a warning; the failed first entry must not cause one when a later entry works.
  EXPECT_THAT(run.err, Not(HasSubstr("[!]")));
}

TEST(OpenFlag, BrowserThatCannotStartIsOnlyAWarning) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  auto run = RunProgram(RunOptions({BinPath("vm"), "web-console", "web-1", "--open", "--short"})
                            .Env(cluster.ClientEnv())
                            .SetEnv("BROWSER", "/nonexistent/browser"));
  // The URL is the result of the run, so failing to show it in a browser leaves the exit status at
  // 0.
  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_NE(PrintedUrl(run.out), "");
  EXPECT_THAT(run.err, EndsWith("[!] Could not open a browser (/nonexistent/browser: No such file or directory); "
                                "open the URL above by hand\n"));
}

// An opener such as xdg-open says with its status whether it opened the URL; one that still runs
// after 2 s (a browser itself) is taken as opened, and the run does not wait for it.
TEST(OpenFlag, AnOpenersFailingStatusIsAWarningWithTheStatus) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  TempDir dir;
  const std::string failing = dir.Join("no-desktop"), lingering = dir.Join("lingering");
  ASSERT_TRUE(WriteFile(failing, "#!/bin/sh\nexit 3\n"));
  // exec keeps the process number, so the number written by the shell is also that of the sleep
  // that replaces it. The file is named after the script, through $0.
  ASSERT_TRUE(WriteFile(lingering, "#!/bin/sh\necho $$ > \"$0.pid\"\nexec sleep 60\n"));
  chmod(failing.c_str(), 0700);
  chmod(lingering.c_str(), 0700);
  auto failed = RunProgram(RunOptions({BinPath("vm"), "web-console", "web-1", "--open", "-o", "url"})
                               .Env(cluster.ClientEnv())
                               .SetEnv("BROWSER", failing));
  ASSERT_EQ(failed.exit_code, 0) << failed.Describe();
  EXPECT_THAT(failed.out, ::testing::StartsWith("https://127.0.0.1/vm/web-console?"));
  // The whole of standard error is compared: with "-o url" the warning stands alone, without the
  // progress lines.
  EXPECT_EQ(failed.err, "[!] Could not open a browser (" + failing +
                            " exited with status 3); open the URL above by "
                            "hand\n");
  // The limit of 30 s is half of the script's 60 s sleep, so a run that waited for its opener
  // would time out.
  auto lingered = RunProgram(RunOptions({BinPath("vm"), "web-console", "web-1", "--open", "--short"})
                                 .Env(cluster.ClientEnv())
                                 .SetEnv("BROWSER", lingering)
                                 .Timeout(std::chrono::seconds(30)));
  // It has done its part; it goes now rather than in a minute.
  const std::string pid = testsupport::ReadFile(lingering + ".pid");
  // Done before the assertions below, because a failing ASSERT returns at once and would leave the
  // sleep running. The test for empty is needed because std::stoi throws on a string without
  // digits.
  if (!pid.empty()) kill(std::stoi(pid), SIGTERM);
  ASSERT_FALSE(lingered.timed_out) << lingered.Describe();
  EXPECT_EQ(lingered.exit_code, 0) << lingered.Describe();
  EXPECT_THAT(lingered.err, Not(HasSubstr("[!]")));
}

TEST(KubectlPlugin, HelpUsageAndHintSpeakOfKubectlVm) {
  // Both links lead to the vm binary, so the name it is started under is what differs from the
  // other tests.
  KubectlPluginDir plugin;
  auto help = RunProgram(RunOptions({plugin.dir.Join("kubectl-vm"), "web-console", "--help"}));
  ASSERT_EQ(help.exit_code, 0) << help.Describe();
  EXPECT_THAT(help.out, HasSubstr("Usage:\n  kubectl vm web-console NAME [flags]\n"));
  EXPECT_THAT(help.out,
              HasSubstr("Examples:\n  # A one-time console URL of web-1 in namespace prod, and when it expires\n"
                        "  kubectl vm web-console web-1 -n prod\n"));
  // Catches wording of the host tool left anywhere in the help text.
  EXPECT_THAT(help.out, Not(HasSubstr("orx")));

  auto root = RunProgram(RunOptions({plugin.dir.Join("kubectl-vm")}));
  EXPECT_THAT(root.out, HasSubstr("Use \"kubectl vm [command] --help\" for more information about a command.\n"));
  // No machine name is given, so the argument error, its hint and the usage line must all use the
  // kubectl form.
  auto failed = RunProgram(RunOptions({plugin.dir.Join("kubectl-vm"), "web-console"}));
  EXPECT_EQ(failed.err,
            "Error: requires at least 1 arg(s), only received 0\n"
            "[i] A virtual machine name is needed: kubectl vm web-console <VM_NAME>\n"
            "[i] Run 'kubectl vm --help' for usage\n");

  // Started by the host tool, its invocation context wins.
  auto hosted =
      RunProgram(RunOptions({plugin.dir.Join("kubectl-vm"), "web-console"}).SetEnv("ORX_CLI_INVOKED_GROUP", "vm"));
  EXPECT_THAT(hosted.err, EndsWith("[i] Run 'orx vm --help' for usage\n"));
}

TEST(KubectlPlugin, KubectlRunsItAndCompletesThroughTheHelper) {
  if (!HaveKubectl()) GTEST_SKIP() << "kubectl is not installed (scripts/install-deps --test installs it)";
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}, {"web-2"}, {"db-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  KubectlPluginDir plugin;
  auto env = cluster.ClientEnv();
  // The plugin directory comes first on PATH, so kubectl finds these links before any other
  // kubectl-vm, while kubectl itself is still found further along.
  env["PATH"] = plugin.Path();

  auto run = RunProgram(RunOptions({"kubectl", "vm", "web-console", "web-1", "--short"}).Env(env));
  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_NE(PrintedUrl(run.out), "");

  // __complete is the hidden command that shell completion scripts call. The prefix "web-" leaves
  // out db-1, and the closing ":4" is the directive telling the shell not to offer file names.
  auto names = RunProgram(RunOptions({"kubectl", "__complete", "vm", "web-console", "web-"}).Env(env));
  ASSERT_EQ(names.exit_code, 0) << names.Describe();
  EXPECT_EQ(names.out, "web-1\tPoweredOn\nweb-2\tPoweredOn\n:4\n");
  // The empty last word asks for the values that can follow --verbose, here the digits 0 to 9.
  auto levels = RunProgram(RunOptions({"kubectl", "__complete", "vm", "web-console", "--verbose", ""}).Env(env));
  EXPECT_THAT(levels.out, HasSubstr("0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n:4\n"));
}

}  // namespace
}  // namespace orx::e2e
