/*
 * Drives the package logger, and loggers derived from it, against string streams put in place of
 * the terminal, and compares whole lines byte for byte. The fixture installs its streams and a new
 * threshold cell before each test and withdraws the streams afterwards; TakeOut and TakeErr drain
 * them between checks. The death tests do without the fixture, because their lines must reach the
 * real standard error of a child process.
 */
#include "runtime/log/logger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "platform/text/quote.h"
#include "runtime/log/log.h"

namespace orx::log {
namespace {

using ::testing::MatchesRegex;

// Accepts Z or a numeric offset, so the tests pass in whatever time zone they run. The trailing
// space is part of the stamp.
constexpr const char* kTimestamp = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(Z|[+-][0-9]{2}:[0-9]{2}) ";

// Captures what the package writer sends to the terminal; the package logger starts each test
// at the default threshold whatever the environment says.
class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PackageWriter().SetStdout(&out_);
    PackageWriter().SetStderr(&err_);
    // A new cell, not a new number in the old one, so a threshold changed in one test does not
    // carry over to the next.
    PackageLogger().SetThreshold(std::make_shared<std::int32_t>(3));
  }
  void TearDown() override {
    // The writer is shared between tests and holds bare pointers to the fixture's streams, so they
    // must be withdrawn before those members are destroyed.
    PackageWriter().SetStdout(nullptr);
    PackageWriter().SetStderr(nullptr);
    // Undoes the timestamp test's setting, which would otherwise put a stamp in front of later
    // tests' lines.
    PackageWriter().ShowTimestamp(false);
  }
  // Moves the collected text out and leaves an empty stream in the same object, so the writer's
  // pointer stays valid and each call returns only what was written since the last one.
  std::string TakeOut() { return std::exchange(out_, std::ostringstream()).str(); }
  std::string TakeErr() { return std::exchange(err_, std::ostringstream()).str(); }

  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(LoggerTest, ExactLinesOfEveryType) {
  auto& l = PackageLogger();
  const errors::Error boom("boom");
  const struct {
    const char* name;
    // Deferred, so that a case logs only when the loop reaches it and the output of the case
    // before has been taken.
    std::function<void()> call;
    std::string out, err;
  } cases[] = {
      {"Info", [&] { Info("Ready"); }, "", "[i] Ready\n"},
      {"Warning", [&] { l.Warning("Ready"); }, "", "[!] Ready\n"},
      {"Error with error", [&] { Error(boom, "Ready"); }, "", "[x] Ready: boom\n"},
      {"Error without error", [&] { Error(std::nullopt, "Ready"); }, "", "[x] Ready\n"},
      {"Success", [&] { l.Success("Ready"); }, "", "[ok] Ready\n"},
      {"Outputf", [&] { Outputf("Ready"); }, "Ready\n", ""},
      {"Outputf empty", [&] { Outputf(""); }, "\n", ""},
      {"line feed not doubled", [&] { Info("Ready\n"); }, "", "[i] Ready\n"},
      {"Infof with a quoted text", [&] { l.Infof("VM {} is {}", text::Quote("a\"b"), 3); }, "",
       "[i] VM \"a\\\"b\" is 3\n"},
      {"Errorf", [&] { l.Errorf("failed: {}", "x"); }, "", "[x] failed: x\n"},
      {"Warningf", [&] { l.Warningf("{}%", 50); }, "", "[!] 50%\n"},
      {"Successf", [&] { l.Successf("done"); }, "", "[ok] done\n"},
      {"unknown type has no indicator", [&] { l.Print("Ready", std::nullopt, "info"); }, "", "Ready\n"},
      {"items as JSON",
       [&] {
         l.WithName("vm")->Info("Ready", {"count", 3, "ok", true, "name", "x"});
       },
       "", "[vm] [i] Ready count=3 ok=true name=\"x\"\n"},
      {"nested names", [&] { WithName("a")->WithName("b")->Info("Ready"); }, "", "[a/b] [i] Ready\n"},
      {"caller's msg item is overridden",
       [&] {
         Info("Ready", {"msg", "other", "k", 1});
       },
       "", "[i] Ready k=1\n"},
      {"WithValues come first",
       [&] {
         // The later value wins, but the key keeps its first place: vm="a", then k=1 and vm="b",
         // gives vm="b" k=1.
         l.WithValues({"vm", "a"})->Info("Ready", {"k", 1, "vm", "b"});
       },
       "", "[i] Ready vm=\"b\" k=1\n"},
  };
  for (const auto& c : cases) {
    c.call();
    // Both streams are drained and compared for each case, so a line sent to the wrong one fails,
    // and a failed case leaves nothing behind for the next.
    EXPECT_EQ(TakeOut(), c.out) << c.name;
    EXPECT_EQ(TakeErr(), c.err) << c.name;
  }
}

TEST_F(LoggerTest, MalformedItemsWriteTheWarningThenAnEmptyBody) {
  // Three items leave "b" without a value. The warning replaces the line: no indicator, no "Ready"
  // and no line feed.
  Info("Ready", {"a", 1, "b"});
  EXPECT_EQ(TakeErr(), "log entry cannot have odd number off KeyAndValues");
  Info("Ready", {7, "x"});
  EXPECT_EQ(TakeErr(), "WARNING: key is not a string: 7");
  Outputf("result");  // the next line is whole again
  EXPECT_EQ(TakeOut(), "result\n");
}

TEST_F(LoggerTest, LevelsAgainstTheThreshold) {
  // The threshold is inclusive: with 3 in the cell, level 3 shows and level 4 does not. The error
  // at level 5 is dropped too, so its type does not exempt it.
  V(3)->Info("three");
  V(4)->Info("four");
  V(5)->Error(errors::Error("e"), "five");
  EXPECT_EQ(TakeErr(), "[i] three\n");
  EXPECT_TRUE(V(3)->Enabled());
  EXPECT_FALSE(V(4)->Enabled());

  auto anything = V(1000);
  anything->SetThreshold(nullptr);  // no cell: every level shows
  EXPECT_TRUE(anything->Enabled());
  anything->Info("always");
  EXPECT_EQ(TakeErr(), "[i] always\n");
}

// The package logger gets another cell instead of a new number in the old one: `before` and its
// copy still see 3 and stay disabled at level 6, while `after` sees 6.
TEST_F(LoggerTest, SetVerbosityReachesOnlyLoggersTakenAfterIt) {
  auto before = V(6);
  auto shared = before->WithName("copy");  // copies share the cell of the logger they came from
  SetVerbosity(6);
  auto after = V(6);
  EXPECT_FALSE(before->Enabled());
  EXPECT_FALSE(shared->Enabled());
  EXPECT_TRUE(after->Enabled());
  after->Info("six");
  EXPECT_EQ(TakeErr(), "[i] six\n");

  auto cell = std::make_shared<std::int32_t>(0);
  before->SetThreshold(cell);
  // Cloned while the cell holds 0, which hides level 6; the later write of 6 must show through the
  // copy.
  auto child = before->Clone();
  *cell = 6;  // the cell is shared by reference
  EXPECT_TRUE(child->Enabled());
}

TEST_F(LoggerTest, CopiesNeverChangeTheirSource) {
  auto base = PackageLogger().WithValues({"a", 1});
  auto left = base->WithValues({"b", 2});
  auto right = base->WithValues({"c", 3});
  (void)WithName("dropped");  // the package logger keeps no name
  // Both were derived from the same base. If they shared one list of items, b would turn up in the
  // line of `right` or c in that of `left`.
  right->Info("r");
  left->Info("l");
  base->Info("base");
  Info("pkg");
  EXPECT_EQ(TakeErr(), "[i] r a=1 c=3\n[i] l a=1 b=2\n[i] base a=1\n[i] pkg\n");
}

TEST_F(LoggerTest, TimestampsAndCallerInTheHeader) {
  PackageWriter().ShowTimestamp(true);
  Info("diag");
  Outputf("result");
  EXPECT_THAT(TakeErr(), MatchesRegex(std::string(kTimestamp) + "\\[i\\] diag\n"));
  EXPECT_EQ(TakeOut(), "result\n");

  // A logger of its own, so that switching on the caller does not affect the package logger in
  // other tests.
  logger l;
  l.showCaller = true;
  l.Info("here");
  // The file name is fixed but the line number is left open, so edits to this test do not break
  // it.
  EXPECT_THAT(TakeErr(), MatchesRegex(std::string(kTimestamp) + "\\[logger_test\\.cc:[0-9]+\\] \\[i\\] here\n"));
  l.WithCallDepth(1)->Info("further out");
  EXPECT_THAT(TakeErr(), MatchesRegex(std::string(kTimestamp) + "\\[\\?\\?\\?:1\\] \\[i\\] further out\n"));
}

TEST(LoggerDeathTest, FatalWritesItsLineAndExitsWithOne) {
  // A death test searches for its regex instead of matching the whole text, so the anchors are
  // what prove that nothing else was written.
  EXPECT_EXIT(Fatal(errors::Error("boom"), "Failed creating plugin descriptor"), ::testing::ExitedWithCode(1),
              "^\\[x\\] Failed creating plugin descriptor: boom\n$");
  EXPECT_EXIT(PackageLogger().WithName("vm")->Fatal(std::nullopt, "bye", {"k", "v"}), ::testing::ExitedWithCode(1),
              "^\\[vm\\] \\[x\\] bye k=\"v\"\n$");
}

}  // namespace
}  // namespace orx::log
