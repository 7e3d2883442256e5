/*
 * Runs real shell scripts through Run and checks the Outcome: captured output, exit code or
 * signal, and the flags for a missing program, a timeout and truncation. Each test asserts
 * has_value() before it reads the result, since a script that fails is still a value and an error
 * would mean that the system refused.
 */
#include "platform/process/run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

namespace orx::process {
namespace {

// The program has a slash, so PATH is not searched for it; PATH is there for the commands the
// script itself runs.
Spec Shell(std::string script) {
  Spec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", std::move(script)};
  spec.env = {"PATH=/usr/bin:/bin", "ONLY=this"};
  return spec;
}

TEST(RunTest, CapturesBothStreamsAndTheExitCode) {
  // The qualifier is needed: inside a TEST body a plain Run would name testing::Test's own member.
  auto run = process::Run(Shell("printf out; printf err >&2; exit 7"));
  ASSERT_TRUE(run.has_value()) << run.error().message();
  EXPECT_EQ(run->out, "out");
  EXPECT_EQ(run->err, "err");
  EXPECT_EQ(run->exit_code, 7);
  EXPECT_FALSE(run->not_found);
  EXPECT_FALSE(run->timed_out);
}

TEST(RunTest, TheChildSeesOnlyTheGivenEnvironmentAndNoInput) {
  // `cat` ends at once because standard input is /dev/null; with an inherited terminal it would
  // wait until the time limit.
  auto run = process::Run(Shell("env | sort; cat"));
  ASSERT_TRUE(run.has_value()) << run.error().message();
  EXPECT_NE(run->out.find("ONLY=this\n"), std::string::npos) << run->out;
  EXPECT_EQ(run->out.find("HOME="), std::string::npos) << run->out;
  EXPECT_EQ(run->exit_code, 0);
}

TEST(RunTest, AMissingProgramIsAResultNotAnError) {
  Spec spec = Shell("");
  // Without a slash the name is searched for on PATH, and no match gives not_found before any
  // process starts.
  spec.program = "no-such-program-here";
  auto run = process::Run(spec);
  ASSERT_TRUE(run.has_value()) << run.error().message();
  EXPECT_TRUE(run->not_found);
}

TEST(RunTest, TheTimeLimitKillsAHangingProgram) {
  // `exec` replaces the shell, so the kill reaches `sleep` itself and leaves no grandchild
  // running.
  Spec spec = Shell("exec sleep 30");
  spec.timeout = std::chrono::milliseconds(200);
  auto run = process::Run(spec);
  ASSERT_TRUE(run.has_value()) << run.error().message();
  EXPECT_TRUE(run->timed_out);
  EXPECT_EQ(run->exit_code, -1);
  EXPECT_EQ(run->signal, SIGKILL);
}

TEST(RunTest, OutputBeyondTheLimitIsDroppedAndSaidToBe) {
  // 100000 bytes is more than a Linux pipe holds by default (65536), so the writer would block if
  // reading stopped at the limit. `echo` runs only after the pipeline has finished.
  Spec spec = Shell("head -c 100000 /dev/zero | tr '\\0' x; echo done >&2");
  spec.max_output = 1000;
  auto run = process::Run(spec);
  ASSERT_TRUE(run.has_value()) << run.error().message();
  EXPECT_EQ(run->out, std::string(1000, 'x'));
  EXPECT_TRUE(run->out_truncated);
  EXPECT_EQ(run->err, "done\n");
  EXPECT_FALSE(run->err_truncated);
  EXPECT_EQ(run->exit_code, 0);  // the writer was drained, not blocked or killed
}

TEST(RunTest, ASignalEndingTheProgramIsReported) {
  auto run = process::Run(Shell("kill -TERM $$"));
  ASSERT_TRUE(run.has_value()) << run.error().message();
  EXPECT_EQ(run->exit_code, -1);
  EXPECT_EQ(run->signal, SIGTERM);
  EXPECT_FALSE(run->timed_out);
}

}  // namespace
}  // namespace orx::process
