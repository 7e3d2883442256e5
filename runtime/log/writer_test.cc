/*
 * Checks which terminal stream and which log files each written line reaches, and how paths, file
 * modes and I/O errors are handled. The fixture gives a test its own writer, with both terminal
 * streams replaced by string streams, and a temporary directory for the files, so that whole
 * contents can be compared. The verbosity for the log file is shared by the whole process, and I/O
 * errors end the process. Checks of those two things therefore run in child processes and report
 * through the exit code.
 */
#include "runtime/log/writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "runtime/log/filewriter.h"
#include "tests/support/temp_dir.h"

namespace orx::log {
namespace {

using testsupport::Exists;
using testsupport::Mode;
using testsupport::ReadFile;
using testsupport::TempDir;

constexpr std::string_view kHeader = "2025-03-04T10:11:12+01:00 ";

class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writer_ = NewWriter();
    writer_->SetStdout(&out_);
    writer_->SetStderr(&err_);
  }
  // Every line carries the same fixed header, so expected file contents are plain concatenations.
  // A failed write is recorded as a test failure and returns 0, so the test goes on instead of
  // reading a missing value.
  std::size_t Write(std::string_view body, bool enabled, std::int32_t level, std::string_view type = "INFO") {
    auto n = writer_->Write(kHeader, body, enabled, level, type);
    EXPECT_TRUE(n.has_value());
    return n.value_or(0);
  }

  TempDir dir_;
  std::unique_ptr<Writer> writer_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(WriterTest, TerminalFollowsVerdictTypeAndTimestampSwitch) {
  // The result counts what the terminal form of the line holds: "[i] diag" and the line break make
  // 9, without the header while timestamps are off.
  EXPECT_EQ(Write("[i] diag\n", true, 0), 9u);
  EXPECT_EQ(Write("result\n", true, 0, "OUTPUT"), 7u);
  EXPECT_EQ(Write("[i] hidden\n", false, 5), 11u);        // the length also when nothing is printed
  EXPECT_EQ(Write("[!] warn\n", true, 0, "output"), 9u);  // only "OUTPUT" exactly goes to stdout
  EXPECT_EQ(out_.str(), "result\n");
  EXPECT_EQ(err_.str(), "[i] diag\n[!] warn\n");

  writer_->ShowTimestamp(true);
  // With timestamps on, the header is printed and counted too: 26 bytes of header plus 6 of body
  // make 32. The "OUTPUT" line that follows stays bare and counts only its own 2.
  EXPECT_EQ(Write("[x] e\n", true, 0, "ERROR"), kHeader.size() + 6);
  EXPECT_EQ(Write("r\n", true, 0, "OUTPUT"), 2u);
  EXPECT_EQ(err_.str(), "[i] diag\n[!] warn\n" + std::string(kHeader) + "[x] e\n");
  EXPECT_EQ(out_.str(), "result\nr\n");
}

// The two switches of a run whose standard output is for a program: detail traces move to
// standard error, and progress leaves the terminal while warnings, errors and traces stay.
TEST_F(WriterTest, DetailsMoveToStderrAndProgressCanBeHidden) {
  const std::string audit = dir_.Join("a.log");
  writer_->SetAuditLog(audit);
  writer_->DetailsToStderr(true);
  Write("result\n", true, 0, "OUTPUT");
  // The type alone does not choose the stream here: the same type at level 0 stays on standard
  // output, while level 5 moves.
  Write("detail\n", true, 5, "OUTPUT");
  EXPECT_EQ(out_.str(), "result\n");
  EXPECT_EQ(err_.str(), "detail\n");

  writer_->HideProgress(true);
  // At level 0 the type decides, and even "OUTPUT" is hidden; at levels 5 and 6 the line is shown
  // whatever its type.
  const struct {
    std::string body, type;
    std::int32_t level;
    bool shown;
  } lines[] = {
      {"[i] progress\n", "INFO", 0, false}, {"[ok] done\n", "SUCCESS", 0, false}, {"posted\n", "OUTPUT", 0, false},
      {"[!] warn\n", "WARN", 0, true},      {"[x] failed\n", "ERROR", 0, true},   {"[i] trace\n", "INFO", 6, true},
      {"detail two\n", "OUTPUT", 5, true},
  };
  std::string shown, all;
  for (const auto& l : lines) {
    Write(l.body, true, l.level, l.type);
    if (l.shown) shown += l.body;
    // The audit log must hold the hidden lines as well, each with its header although the terminal
    // shows none.
    all += std::string(kHeader) + l.body;
  }
  EXPECT_EQ(out_.str(), "result\n");
  EXPECT_EQ(err_.str(), "detail\n" + shown);
  EXPECT_EQ(ReadFile(audit), std::string(kHeader) + "result\n" + std::string(kHeader) + "detail\n" + all);
}
TEST_F(WriterTest, FilesTakeLinesByLevelWhateverTheTerminalShows) {
  const std::string audit = dir_.Join("audit/a.log");
  const std::string log = dir_.Join("logs/deeper/l.log");
  writer_->SetAuditLog(audit);
  writer_->SetFile(log);
  // Silences both streams, even for "OUTPUT", so that anything found below can only have come
  // through the files.
  writer_->QuietMode(true);
  Write("shown\n", true, 0);
  Write("not enabled\n", false, 4);
  Write("result\n", true, 2, "OUTPUT");
  Write("negative\n", false, -1);
  // Levels 8 and 9 mark the edge of the audit log: 8 is still taken and 9 is not. The log file
  // takes neither at the default verbosity.
  Write("eight\n", false, 8);
  Write("nine\n", false, 9);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "");
  const std::string h(kHeader);
  EXPECT_EQ(ReadFile(audit), h + "shown\n" + h + "not enabled\n" + h + "result\n" + h + "negative\n" + h + "eight\n");
  // The expected log contents hold only while the shared verbosity is from 4 to 7: below 4 "not
  // enabled" would be missing, and from 8 on "eight" would appear.
  ASSERT_LT(DefaultVerbosity(), 8);  // 4, or raised by another test of this process
  EXPECT_EQ(ReadFile(log), h + "shown\n" + h + "not enabled\n" + h + "result\n" + h + "negative\n");
  EXPECT_EQ(Mode(dir_.Join("audit")), 0700);
  EXPECT_EQ(Mode(dir_.Join("logs")), 0700);
  EXPECT_EQ(Mode(dir_.Join("logs/deeper")), 0700);
  EXPECT_EQ(Mode(audit), 0600);
  EXPECT_EQ(Mode(log), 0600);
}

TEST_F(WriterTest, ExistingDirectoryAndFileKeepTheirModes) {
  // A mode other than the 0700 given to new directories, so that a writer changing an existing
  // directory would be noticed.
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  writer_->SetFile(dir_.Join("./sub/../l.log"));
  Write("one\n", true, 0);
  Write("two\n", true, 0);
  EXPECT_EQ(Mode(dir_.path()), 0755);
  EXPECT_FALSE(Exists(dir_.Join("sub")));  // the directory part is cleaned before use
  EXPECT_EQ(ReadFile(dir_.Join("l.log")), std::string(kHeader) + "one\n" + std::string(kHeader) + "two\n");
}

TEST_F(WriterTest, PathWithoutSlashIsInTheWorkingDirectory) {
  // With a null buffer getcwd allocates the result, which is why it is freed after the way back.
  char* old = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  writer_->SetFile("plain.log");
  Write("x\n", false, 0);
  ASSERT_EQ(::chdir(old), 0);
  std::free(old);
  EXPECT_EQ(ReadFile(dir_.Join("plain.log")), std::string(kHeader) + "x\n");
}

TEST_F(WriterTest, ReplacementStreamTakesTheLinesInsteadOfTheProcess) {
  ::testing::internal::CaptureStdout();
  Write("to replacement\n", true, 0, "OUTPUT");
  // A null stream hands output back to the process. The capture spans both writes, so it also
  // shows that the first line did not leak there.
  writer_->SetStdout(nullptr);
  Write("to process\n", true, 0, "OUTPUT");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "to process\n");
  EXPECT_EQ(out_.str(), "to replacement\n");
}

// defaultVerbosity belongs to the process and only grows, so it is checked in a fresh child.
TEST(WriterVerbosityDeathTest, FileVerbosityOnlyRises) {
  // The child's checks are gathered in one flag, since only its exit code reaches the parent: 0
  // when all held, 3 otherwise. A level 5 line is held back at verbosity 4 and passes once another
  // writer has raised it to 5.
  EXPECT_EXIT(
      {
        TempDir dir;
        auto w = NewWriter();
        w->QuietMode(true);
        w->SetFile(dir.Join("l.log"));
        bool ok = DefaultVerbosity() == 4;
        (void)w->Write("", "five\n", true, 5, "INFO");
        ok = ok && ReadFile(dir.Join("l.log")).empty();
        w->SetVerbosity(2);
        ok = ok && DefaultVerbosity() == 4;
        NewWriter()->SetVerbosity(5);  // any writer raises it for all
        ok = ok && DefaultVerbosity() == 5;
        (void)w->Write("", "five\n", true, 5, "INFO");
        ok = ok && ReadFile(dir.Join("l.log")) == "five\n";
        std::_Exit(ok ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(WriterFileDeathTest, UnwritableFilesEndTheProcess) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.Join("adir").c_str(), 0700), 0);
  { std::ofstream(dir.Join("afile")) << "x"; }
  auto w = NewWriter();
  // A regular file stands where a parent directory is needed, so creating the directory must fail.
  w->SetFile(dir.Join("afile/sub/l.log"));
  EXPECT_EXIT((void)w->Write("", "x\n", true, 0, "INFO"), ::testing::ExitedWithCode(1),
              "^Unable to create log directory: " + dir.Join("afile/sub") + "$");
  w->SetFile("");
  w->SetAuditLog(dir.Join("adir"));  // a directory where the file should be
  EXPECT_EXIT((void)w->Write("", "x\n", true, 0, "INFO"), ::testing::ExitedWithCode(1),
              "^open " + dir.Join("adir") + ": Is a directory$");
  // This Linux device can be opened but refuses every write for lack of space, which reaches the
  // write error rather than the open error.
  w->SetAuditLog("/dev/full");
  EXPECT_EXIT((void)w->Write("", "x\n", true, 0, "INFO"), ::testing::ExitedWithCode(1),
              "^write /dev/full: No space left on device$");
}

TEST(FilePathTest, SplitsAndCleans) {
  // Cleaning works on the text alone: "a/../.." becomes "..", and ".." directly below "/"
  // disappears. A trailing slash leaves an empty base name.
  const struct {
    const char* path;
    const char* dir;
    const char* base;
  } cases[] = {
      {"l.log", ".", "l.log"},          {"a/l.log", "a", "l.log"},
      {"/l.log", "/", "l.log"},         {"a//b/./l.log", "a/b", "l.log"},
      {"a/../../l.log", "..", "l.log"}, {"/../x/l.log", "/x", "l.log"},
      {"./l.log", ".", "l.log"},        {"a/", "a", ""},
  };
  for (const auto& c : cases) {
    auto [dir, base] = SplitLogPath(c.path);
    EXPECT_EQ(dir, c.dir) << c.path;
    EXPECT_EQ(base, c.base) << c.path;
  }
}

}  // namespace
}  // namespace orx::log
