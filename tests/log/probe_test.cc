// The package logger in a real process: start-up, the real standard streams, the exit status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/log/test_support.h"

namespace orx::log {
namespace {

using testing::ReadFile;
using testing::RunProcess;
using testing::TempDir;
using ::testing::MatchesRegex;

const std::string kProbe = LOG_PROBE_PATH;

// The value 4294967296 is 2^32, one more than an unsigned 32-bit number holds; the others have a
// blank, a sign or letters before or instead of the digits. The probe gets no arguments and logs
// nothing, so comparing all of standard error shows one report and no more.
TEST(ProbeTest, InvalidLogLevelIsReportedOnceAtStartEvenWhenNothingIsLogged) {
  for (const char* bad : {" 5", "-1", "+5", "abc", "4294967296"}) {
    auto r = RunProcess(kProbe, {}, {{"ORX_CLI_LOG_LEVEL", bad}});
    EXPECT_EQ(r.status, 0) << bad;
    EXPECT_EQ(r.err, std::string("invalid value \"") + bad + "\" for ORX_CLI_LOG_LEVEL\n");
  }
  // Invalid falls back to 3: level 3 shows, level 4 does not.
  auto r = RunProcess(kProbe, {"v:3:three", "v:4:four"}, {{"ORX_CLI_LOG_LEVEL", "x"}});
  EXPECT_EQ(r.err, "invalid value \"x\" for ORX_CLI_LOG_LEVEL\n[i] three\n");
}

TEST(ProbeTest, LogLevelFromTheEnvironment) {
  const struct {
    const char* level;  // "" unsets the variable
    std::string err;
  } cases[] = {
      {"", "[i] three\n"},
      {"5", "[i] three\n[i] four\n[i] five\n"},
      {"0", ""},
  };
  // RunProcess() unsets the variable for the first case, which leaves the default of 3. Level 5
  // lets v:4 and v:5 through and stops v:6; level 0 stops even v:3.
  for (const auto& c : cases) {
    auto r = RunProcess(kProbe, {"v:3:three", "v:4:four", "v:5:five", "v:6:six"}, {{"ORX_CLI_LOG_LEVEL", c.level}});
    EXPECT_EQ(r.err, c.err) << c.level;
  }
}

TEST(ProbeTest, EmptyLogLevelIsSilentlyTheDefault) {
  // RunProcess() unsets a variable given as empty, so set the empty text through the shell.
  auto r = RunProcess("/bin/sh", {"-c", "ORX_CLI_LOG_LEVEL= exec \"$0\" v:3:three v:4:four", kProbe});
  // The shell takes the argument after its script as $0, so exec starts the probe. Unlike a bad
  // value, an empty one gets no report.
  EXPECT_EQ(r.err, "[i] three\n");
}

TEST(ProbeTest, LoggingFromAnotherStaticInitialiserWorks) {
  auto r = RunProcess(kProbe, {}, {{"LOG_PROBE_STATIC", "1"}, {"ORX_CLI_LOG_LEVEL", "x"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "invalid value \"x\" for ORX_CLI_LOG_LEVEL\n[i] from a static initialiser\n");
}

TEST(ProbeTest, LinesKeepTheirOrderAcrossBothStreamsAndOtherWriters) {
  // Standard output to a pipe is normally held in a buffer. With both streams in one pipe, a late
  // flush would put a line out of place in r.out.
  auto r = RunProcess(kProbe, {"cout:a", "info:b", "printf:c", "output:d", "error:e", "cout:f"},
               {{"ORX_CLI_LOG_LEVEL", ""}}, /*merged=*/true);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "a\n[i] b\nc\nd\n[x] e: boom\nf\n");
}

TEST(ProbeTest, FatalEndsTheProcessWithOneAfterItsLine) {
  auto r = RunProcess(kProbe, {"cout:pending", "fatal:Failed creating plugin descriptor", "info:never"},
               {{"ORX_CLI_LOG_LEVEL", ""}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "pending\n");  // what others had buffered is not lost
  EXPECT_EQ(r.err, "[x] Failed creating plugin descriptor: boom\n");
}

TEST(ProbeTest, SetVerbosityRaisesTheTerminalAndTheLogFile) {
  TempDir dir;
  const std::string log = dir / "logs/vm.log";
  // The order of arguments matters: "early five" comes before verbosity:5 and reaches neither
  // place, "late five" reaches both. "four" goes to the file alone, since the terminal starts at
  // level 3.
  auto r = RunProcess(kProbe, {"logfile:" + log, "v:4:four", "v:5:early five", "verbosity:5", "v:5:late five", "output:o"},
               {{"ORX_CLI_LOG_LEVEL", ""}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "[i] late five\n");
  EXPECT_EQ(r.out, "o\n");
  const std::string ts = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(Z|[+-][0-9]{2}:[0-9]{2}) ";
  EXPECT_THAT(ReadFile(log), MatchesRegex(ts + "\\[i\\] four\n" + ts + "\\[i\\] late five\n" + ts + "o\n"));
  EXPECT_EQ(testing::Mode(log), 0600);
}

TEST(ProbeTest, UnwritableLogFileEndsTheProcess) {
  TempDir dir;
  // Opening a directory for writing fails even for root, whom permission bits would not stop.
  auto r = RunProcess(kProbe, {"logfile:" + dir.path(), "info:x", "info:never"}, {{"ORX_CLI_LOG_LEVEL", ""}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "open " + dir.path() + ": Is a directory");
}

}  // namespace
}  // namespace orx::log
