// Results that cannot be written: every command that prints to standard output fails with a
// message on standard error when its output is full, closed or a pipe nobody reads.
#include <gmock/gmock.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace orx::testing {
namespace {

using ::testing::HasSubstr;
using testsupport::RunOptions;
using testsupport::RunProgram;
using testsupport::RunResult;

// vm with its arguments behind a shell redirection, e.g. ">&-", in a clean environment.
RunResult RunRedirected(const std::string& redirection, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirection, testsupport::BinPath("vm")};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(RunOptions(std::move(argv)).ClearEnv().SetEnv("PATH", "/usr/bin:/bin"));
}

// vm writing into a pipe whose reader is gone, with SIGPIPE ignored as some parents leave it.
RunResult RunIntoClosedPipe(const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  ::close(fds[0]);
  auto old = ::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> argv = {testsupport::BinPath("vm")};
  argv.insert(argv.end(), args.begin(), args.end());
  auto run = RunProgram(RunOptions(std::move(argv)).ClearEnv().SetEnv("PATH", "/usr/bin:/bin").StdoutFd(fds[1]));
  ::signal(SIGPIPE, old);
  ::close(fds[1]);
  return run;
}

TEST(OutputFailure, EveryCommandsResultThatCannotBeWrittenFailsTheRun) {
  const std::vector<std::vector<std::string>> commands = {
      {"describe"},
      {"version"},
      {"info"},
      {"lint"},
      {"completion", "bash"},
      {"--help"},
      {"help"},
      {"help", "web-console"},
      {"web-console", "--help"},
      {"__complete", "web-console", "--verbose", ""},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
    const std::pair<RunResult, std::string> runs[] = {
        {RunRedirected(">/dev/full", args), "No space left on device"},
        {RunRedirected(">&-", args), "Bad file descriptor"},
        {RunIntoClosedPipe(args), "Broken pipe"},
    };
    for (const auto& [run, cause] : runs) {
      EXPECT_EQ(run.exit_code, 1) << run.Describe();
      EXPECT_THAT(run.err, HasSubstr("[x] Failed to write to standard output: " + cause + "\n")) << run.Describe();
    }
  }
}

TEST(OutputFailure, DocumentationPagesThatCannotBeWrittenFailTheRun) {
  testsupport::TempDir dir;
  std::filesystem::create_symlink("/dev/full", dir.Join("orx_vm.md"));
  auto run = RunProgram(
      RunOptions({testsupport::BinPath("vm"), "generate-docs", "-d", dir.path()}).ClearEnv().SetEnv("PATH", "/bin"));
  EXPECT_EQ(run.exit_code, 1) << run.Describe();
  EXPECT_THAT(run.err, HasSubstr("No space left on device")) << run.Describe();
}

}  // namespace
}  // namespace orx::testing
