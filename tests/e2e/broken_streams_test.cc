// Standard streams that are full, broken or closed: the URL is either delivered or the run fails
// with a message on standard error, and the program's own sockets never stand in for them.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <signal.h>
#include <unistd.h>

#include "tests/e2e/e2e_helpers.h"
#include "tests/support/temp_dir.h"

namespace orx::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// vm web-console web-1 behind a shell redirection, e.g. ">&-".
RunResult RunRedirected(const DevCluster& cluster, const std::string& redirection,
                        const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirection, BinPath("vm")};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(RunOptions(std::move(argv)).Env(cluster.ClientEnv()));
}

TEST(BrokenStreams, OutputThatCannotBeWrittenFailsTheRun) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  struct Case {
    std::string name;
    RunResult run;
    std::string cause;
  };
  std::vector<Case> cases;
  cases.push_back(
      {"full disk", RunRedirected(cluster, ">/dev/full", {"web-console", "web-1"}), "No space left on device"});
  cases.push_back({"closed output", RunRedirected(cluster, ">&-", {"web-console", "web-1"}), "Bad file descriptor"});
  {
    // A reader that went away, with SIGPIPE ignored as some parents leave it.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    auto old = ::signal(SIGPIPE, SIG_IGN);
    auto run =
        RunProgram(RunOptions({BinPath("vm"), "web-console", "web-1"}).Env(cluster.ClientEnv()).StdoutFd(fds[1]));
    ::signal(SIGPIPE, old);
    ::close(fds[1]);
    cases.push_back({"closed pipe", run, "Broken pipe"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run.exit_code, 1) << c.run.Describe();
    EXPECT_THAT(c.run.err, HasSubstr("[x] Failed to write to standard output: " + c.cause + "\n"));
  }
}

TEST(BrokenStreams, ClosedInputIsNeitherReadFromASocketNorWaitedOn) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  // The portal road without a project asks for one on standard input.
  ASSERT_TRUE(testsupport::WriteFile(
      cluster.orx_config_path(),
      "contexts:\n  - name: portal\n    contextType: brevant\ncurrentContext:\n  brevant: portal\n"));
  auto run = RunRedirected(cluster, "<&-", {"web-console", "web-1"});
  EXPECT_EQ(run.exit_code, 1) << run.Describe();
  EXPECT_THAT(run.err, HasSubstr("Bad file descriptor"));
  EXPECT_THAT(run.err, Not(HasSubstr("temporarily unavailable")));
}

TEST(BrokenStreams, ClosedErrorStreamStillDeliversTheUrl) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  auto run = RunRedirected(cluster, "2>&-", {"web-console", "web-1"});
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_THAT(run.out, HasSubstr("WebConsole URL: https://"));
}

}  // namespace
}  // namespace orx::e2e
