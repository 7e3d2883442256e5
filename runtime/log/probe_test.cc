// The package logger in a real process: start-up, the real standard streams, the exit status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace orx::log {
namespace {

using ::testing::MatchesRegex;
using testsupport::ReadFile;
using testsupport::RunResult;
using testsupport::TempDir;

const std::string kProbe = LOG_PROBE_PATH;

// The probe run with these arguments and environment changes; with `merged`, standard error
// shares standard output's pipe, so the text shows the order a terminal would.
RunResult Probe(std::vector<std::string> args, testsupport::EnvChanges env = {}, bool merged = false) {
  // The program's own path has to lead the argument list.
  args.insert(args.begin(), kProbe);
  return testsupport::RunProgram(testsupport::RunOptions(std::move(args)).Env(std::move(env)).MergeStderr(merged));
}

TEST(ProbeTest, InvalidLogLevelIsReportedOnceAtStartEvenWhenNothingIsLogged) {
  // 4294967296 is one above the unsigned 32-bit maximum; each of the others holds a character that
  // is not a digit.
  for (const char* bad : {" 5", "-1", "+5", "abc", "4294967296"}) {
    auto r = Probe({}, {{"ORX_CLI_LOG_LEVEL", bad}});
    EXPECT_EQ(r.exit_code, 0) << bad;
    EXPECT_EQ(r.err, std::string("invalid value \"") + bad + "\" for ORX_CLI_LOG_LEVEL\n");
  }
  // Invalid falls back to 3: level 3 shows, level 4 does not.
  auto r = Probe({"v:3:three", "v:4:four"}, {{"ORX_CLI_LOG_LEVEL", "x"}});
  EXPECT_EQ(r.err, "invalid value \"x\" for ORX_CLI_LOG_LEVEL\n[i] three\n");
}

TEST(ProbeTest, LogLevelFromTheEnvironment) {
  const struct {
    std::optional<std::string> level;  // nullopt: the variable is not set
    std::string err;
  } cases[] = {
      {std::nullopt, "[i] three\n"},
      {"5", "[i] three\n[i] four\n[i] five\n"},
      {"0", ""},
  };
  for (const auto& c : cases) {
    // One script of four levels serves all cases. Level 6 stays hidden even with the setting 5,
    // which checks the upper bound as well.
    auto r = Probe({"v:3:three", "v:4:four", "v:5:five", "v:6:six"}, {{"ORX_CLI_LOG_LEVEL", c.level}});
    EXPECT_EQ(r.err, c.err) << c.level.value_or("(not set)");
  }
}

TEST(ProbeTest, EmptyLogLevelIsSilentlyTheDefault) {
  // Comparing the whole of standard error also proves that no "invalid value" line was written.
  auto r = Probe({"v:3:three", "v:4:four"}, {{"ORX_CLI_LOG_LEVEL", ""}});
  EXPECT_EQ(r.err, "[i] three\n");
}

TEST(ProbeTest, LoggingFromAnotherStaticInitialiserWorks) {
  // The order of the two lines shows that the threshold had been read, and its bad value reported,
  // before the early message was written.
  auto r = Probe({}, {{"LOG_PROBE_STATIC", "1"}, {"ORX_CLI_LOG_LEVEL", "x"}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "invalid value \"x\" for ORX_CLI_LOG_LEVEL\n[i] from a static initialiser\n");
}

TEST(ProbeTest, LinesKeepTheirOrderAcrossBothStreamsAndOtherWriters) {
  // Standard output is a pipe here and therefore buffered: without a flush ahead of each logged
  // line, a and c could arrive after b and d.
  auto r = Probe({"cout:a", "info:b", "printf:c", "output:d", "error:e", "cout:f"},
                 {{"ORX_CLI_LOG_LEVEL", std::nullopt}}, /*merged=*/true);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "a\n[i] b\nc\nd\n[x] e: boom\nf\n");
}

TEST(ProbeTest, FatalEndsTheProcessWithOneAfterItsLine) {
  // "info:never" follows the fatal step, so its text on standard error would mean that the process
  // had gone on.
  auto r = Probe({"cout:pending", "fatal:Failed creating plugin descriptor", "info:never"},
                 {{"ORX_CLI_LOG_LEVEL", std::nullopt}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "pending\n");  // what others had buffered is not lost
  EXPECT_EQ(r.err, "[x] Failed creating plugin descriptor: boom\n");
}

TEST(ProbeTest, SetVerbosityRaisesTheTerminalAndTheLogFile) {
  TempDir dir;
  const std::string log = dir.Join("logs/vm.log");
  // At first the terminal stops at level 3 and the file at level 4, so "four" reaches the file
  // alone and "early five" neither. After verbosity:5, "late five" reaches both.
  auto r = Probe({"logfile:" + log, "v:4:four", "v:5:early five", "verbosity:5", "v:5:late five", "output:o"},
                 {{"ORX_CLI_LOG_LEVEL", std::nullopt}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "[i] late five\n");
  EXPECT_EQ(r.out, "o\n");
  const std::string ts = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(Z|[+-][0-9]{2}:[0-9]{2}) ";
  // The file gets the stamp on the output line too, although standard output received the bare
  // "o".
  EXPECT_THAT(ReadFile(log), MatchesRegex(ts + "\\[i\\] four\n" + ts + "\\[i\\] late five\n" + ts + "o\n"));
  // Only the owner may read or write the log.
  EXPECT_EQ(testsupport::Mode(log), 0600);
}

TEST(ProbeTest, UnwritableLogFileEndsTheProcess) {
  TempDir dir;
  // A directory cannot be opened for writing, which forces the failure. The log file is written
  // before the terminal, so "x" does not show either.
  auto r = Probe({"logfile:" + dir.path(), "info:x", "info:never"}, {{"ORX_CLI_LOG_LEVEL", std::nullopt}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "open " + dir.path() + ": Is a directory");
}

}  // namespace
}  // namespace orx::log
