// Styling and prompts as a user meets them: small programs built on the component package run
// with their standard streams on a pseudo-terminal, a file or a pipe.
#include "tests/support/process.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "tests/support/pipe_streams.h"
#include "tests/support/pty_session.h"

namespace orx::component {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::PtySession;
using testsupport::WaitExit;

// What the styling probe prints: tty= is the result of detection, bold= is an x passed through the
// styler. \x1b[1m switches bold on and \x1b[0m resets it.
const std::string kStyled = "tty=1 bold=\x1b[1mx\x1b[0m";
const std::string kPlain = "tty=0 bold=x";

// A file from its start, or a pipe to its end.
std::string ReadAll(int fd) {
  ::lseek(fd, 0, SEEK_SET);
  // A child writing to an inherited file moves the offset it shares with this process, hence the
  // rewind. On a pipe the seek fails, which is ignored, and reading simply takes what is there.
  return orx::testing::ReadAvailable(fd);
}

// The caller closes the descriptor. It reads as end of input at once, and close-on-exec keeps the
// original from leaking into the probe.
int DevNull() { return ::open("/dev/null", O_RDWR | O_CLOEXEC); }

// Starts a probe; a failure to start is recorded and gives -1, which WaitExit answers with -1.
pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env, int in, int out, int err, int terminal) {
  auto pid = testsupport::Spawn({std::move(argv), std::move(env), "", in, out, err, terminal});
  if (!pid) ADD_FAILURE() << pid.error().message();
  return pid.value_or(-1);
}

// With a terminal on standard output, styling is on unless TERM is "dumb" in any letter case or
// one of the two NO_COLOR variables has a non-empty value. The last case shows that a terminal on
// standard error alone is not enough.
TEST(StylingProcessTest, DecidedByEnvironmentAndStandardOutput) {
  struct Case {
    std::vector<std::string> env;
    bool stdout_is_terminal;
    std::string want;
  } cases[] = {
      {{"TERM=xterm"}, true, kStyled},
      {{}, true, kStyled},  // no TERM at all
      {{"TERM=xterm", "NO_COLOR=1"}, true, kPlain},
      {{"TERM=xterm", "NO_COLOR="}, true, kStyled},  // set but empty does not count
      {{"TERM=xterm", "ORX_CLI_NO_COLOR=true"}, true, kPlain},
      {{"TERM=xterm", "ORX_CLI_NO_COLOR="}, true, kStyled},
      {{"TERM=dumb"}, true, kPlain},
      {{"TERM=DUMB"}, true, kPlain},
      {{"TERM=Dumb"}, true, kPlain},
      {{"TERM=dumber"}, true, kStyled},
      {{"TERM=xterm"}, false, kPlain},  // standard output in a file, standard error on a terminal
  };
  for (const auto& c : cases) {
    PtySession pty;
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    int in = DevNull();
    int out = c.stdout_is_terminal ? pty.slave() : ::fileno(file);
    pid_t pid = Spawn({STYLING_PROBE}, c.env, in, out, pty.slave(), pty.slave());
    // Waiting for the exit first makes sure that the output read below is complete.
    ASSERT_EQ(WaitExit(pid), 0);
    std::string got = c.stdout_is_terminal ? pty.Screen() : ReadAll(::fileno(file));
    EXPECT_THAT(got, HasSubstr(c.want)) << ::testing::PrintToString(c.env) << " terminal=" << c.stdout_is_terminal;
    ::close(in);
    std::fclose(file);
  }
}

// The wanted text runs to the end of the line, which proves that no reset sequence follows the x.
// It ends in \r\n because the terminal puts a carriage return before each line feed.
TEST(StylingProcessTest, DecisionIsTakenOnceAtStartUp) {
  PtySession pty;
  int in = DevNull();
  pid_t pid = Spawn({STYLING_PROBE, "--unset-no-color"}, {"TERM=xterm", "NO_COLOR=1"}, in, pty.slave(), pty.slave(),
                    pty.slave());
  ASSERT_EQ(WaitExit(pid), 0);
  // Detection now says yes, but the styler made at start-up stays off.
  EXPECT_THAT(pty.Screen(), HasSubstr("tty=1 bold=x\r\n"));
  ::close(in);
}

// Runs the prompt probe on a pseudo-terminal that is new for each test. The probe has the slave
// side as its three streams and its terminal, while the test types and reads through the session
// object.
class PromptProcessTest : public ::testing::Test {
 protected:
  pid_t StartOnTerminal(std::vector<std::string> args) {
    args.insert(args.begin(), PROMPT_PROBE);
    return Spawn(args, {"TERM=xterm"}, pty_.slave(), pty_.slave(), pty_.slave(), pty_.slave());
  }
  // A prompt that reads single keys has to switch such flags off. Left off, the user's shell would
  // no longer echo typing, edit lines or react to Ctrl-C. Call it after the probe has exited, when
  // the mode is final.
  void ExpectTerminalModeRestored() {
    termios mode{};
    ASSERT_EQ(::tcgetattr(pty_.master(), &mode), 0);
    EXPECT_TRUE(mode.c_lflag & ECHO);
    EXPECT_TRUE(mode.c_lflag & ICANON);
    EXPECT_TRUE(mode.c_lflag & ISIG);
  }
  PtySession pty_;
};

// The two bad replies fail for different reasons: nothing at all, then only white space. Each Type
// follows an Expect, so that keys are sent only once the probe has shown that it is ready for
// them.
TEST_F(PromptProcessTest, AsksAgainUntilTheAnswerPasses) {
  pid_t pid = StartOnTerminal({"Provide the project name of the namespace"});
  ASSERT_TRUE(pty_.Expect("Provide the project name of the namespace"));
  pty_.Type("\r");
  ASSERT_TRUE(pty_.Expect("\x1b[31mX\x1b[0m Sorry, your reply was invalid: Value is required"));
  pty_.Type(" \t \r");
  ASSERT_TRUE(pty_.Expect("Sorry, your reply was invalid: value contains only spaces"));
  pty_.Type("my-project\r");
  ASSERT_TRUE(pty_.Expect("answer=[my-project]"));
  EXPECT_EQ(WaitExit(pid), 0);
  // The runtime's question icon, not the facility's own.
  EXPECT_THAT(pty_.Screen(), HasSubstr("\x1b[36;1m?\x1b[0m \x1b[39;1mProvide the project name of the namespace"));
  ExpectTerminalModeRestored();
}

// Enter with nothing typed takes the default. The reset sequence before "(vm-1)" shows that the
// bold style covers the question only.
TEST_F(PromptProcessTest, OffersTheDefault) {
  pid_t pid = StartOnTerminal({"Name", "vm-1"});
  ASSERT_TRUE(pty_.Expect("Name\x1b[0m (vm-1) "));
  pty_.Type("\r");
  ASSERT_TRUE(pty_.Expect("answer=[vm-1]"));
  EXPECT_EQ(WaitExit(pid), 0);
}

TEST_F(PromptProcessTest, SensitiveWithOptionsIsHiddenInput) {
  pid_t pid = StartOnTerminal({"Token", "--sensitive", "--option", "first", "--option", "second"});
  ASSERT_TRUE(pty_.Expect("Token"));
  pty_.Type("pw42\r");
  ASSERT_TRUE(pty_.Expect("answer=[pw42]"));
  EXPECT_EQ(WaitExit(pid), 0);
  std::string screen = pty_.Screen();
  // The probe itself prints the typed text after "answer=", so only the part before that can show
  // whether the input was hidden.
  std::string question = screen.substr(0, screen.find("answer="));
  EXPECT_THAT(question, Not(HasSubstr("pw42")));
  EXPECT_THAT(question, Not(HasSubstr("first")));
  ExpectTerminalModeRestored();
}

// \x03 is the byte that Ctrl-C sends. It arrives with a half-typed answer, and the exit code of 1
// shows that the probe reported an error instead of being killed by a signal.
TEST_F(PromptProcessTest, CtrlCFailsWithInterrupt) {
  pid_t pid = StartOnTerminal({"Name"});
  ASSERT_TRUE(pty_.Expect("Name"));
  pty_.Type("abc\x03");
  ASSERT_TRUE(pty_.Expect("error=interrupt"));
  EXPECT_EQ(WaitExit(pid), 1);
  ExpectTerminalModeRestored();
}

// Both rounds share one terminal, so the second also starts from the mode that the first left
// behind. The exit codes follow the shell's convention: 128 + 15 = 143 for SIGTERM and 128 + 1 =
// 129 for SIGHUP.
TEST_F(PromptProcessTest, TerminationMidQuestionRestoresTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP}) {
    pid_t pid = StartOnTerminal({"Pick", "--option", "a", "--option", "b"});
    ASSERT_TRUE(pty_.Expect("Pick"));
    ASSERT_TRUE(pty_.Expect("b"));
    // Must stand before the kill: Spawn gives -1 on failure, and kill with -1 signals every
    // process the user may signal.
    ASSERT_GT(pid, 0);
    ::kill(pid, sig);
    EXPECT_EQ(WaitExit(pid), 128 + sig);
    ExpectTerminalModeRestored();
    EXPECT_TRUE(pty_.Expect("\x1b[?25h"));  // the cursor is shown again
  }
}

TEST_F(PromptProcessTest, QuestionStaysOnTheTerminalWhenOutputIsRedirected) {
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  pid_t pid =
      Spawn({PROMPT_PROBE, "Project"}, {"TERM=xterm"}, pty_.slave(), ::fileno(file), pty_.slave(), pty_.slave());
  ASSERT_TRUE(pty_.Expect("Project"));
  pty_.Type("p1\r");
  // The answer goes to the file and not to the terminal, so the test waits for the exit here
  // instead of expecting "answer=" on the screen.
  EXPECT_EQ(WaitExit(pid), 0);
  // Only the result reaches the file; the question was drawn on standard error.
  EXPECT_EQ(ReadAll(::fileno(file)), "answer=[p1]\n");
  std::fclose(file);
}

TEST(PromptPipeProcessTest, ScriptGetsOneAnswerPerLineAndNeverHangs) {
  int in[2];
  int out[2];
  // Close-on-exec matters here: if the probe inherited the write end of its own input, it would
  // never see the input end.
  ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  // The 9 bytes are 1 for the empty line, 3 for the two blanks and 5 for "proj", each with its
  // line feed. They fit in the pipe's buffer, so the write does not block although nobody reads
  // yet.
  ASSERT_EQ(::write(in[1], "\n  \nproj\n", 9), 9);
  ::close(in[1]);
  pid_t pid = Spawn({PROMPT_PROBE, "Project"}, {}, in[0], out[1], out[1], -1);
  ::close(out[1]);
  // Waiting before reading works only while the probe's whole output fits in the pipe's buffer.
  EXPECT_EQ(WaitExit(pid), 0);
  std::string shown = ReadAll(out[0]);
  EXPECT_THAT(shown, HasSubstr("X Sorry, your reply was invalid: Value is required\n"));
  EXPECT_THAT(shown, HasSubstr("X Sorry, your reply was invalid: value contains only spaces\n"));
  EXPECT_THAT(shown, HasSubstr("answer=[proj]"));
  ::close(in[0]);
  ::close(out[0]);

  // No input at all: an error, not a question asked forever.
  int empty = DevNull();
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  pid = Spawn({PROMPT_PROBE, "Project"}, {}, empty, out[1], out[1], -1);
  ::close(out[1]);
  EXPECT_EQ(WaitExit(pid), 1);
  EXPECT_THAT(ReadAll(out[0]), HasSubstr("error=end of input"));
  ::close(empty);
  ::close(out[0]);
}

}  // namespace
}  // namespace orx::component
