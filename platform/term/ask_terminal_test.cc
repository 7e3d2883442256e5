// Questions on a terminal: the test types on the master side of a pseudo-terminal while Ask
// runs on the slave side in another thread.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <future>

#include "platform/term/ask.h"
#include "tests/support/pty_session.h"

namespace orx::term {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class AskTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::tcgetattr(pty_.slave(), &before_), 0); }
  // A test that failed half-way leaves a question waiting; hanging up ends it.
  void TearDown() override {
    if (result_.valid()) {
      pty_.CloseMaster();
      result_.wait();
    }
  }

  void Start(Question q, std::vector<AskOpt> opts = {}) {
    opts.insert(opts.begin(), WithStreams(Stdio{pty_.slave(), pty_.slave(), pty_.slave()}));
    question_ = std::move(q);
    result_ = std::async(std::launch::async, [this, opts] { return Ask(question_, opts); });
  }
  errors::Result<Answer> Result() { return result_.get(); }

  // The terminal is back in the mode it had before the question.
  void ExpectModeRestored() {
    termios after{};
    ASSERT_EQ(::tcgetattr(pty_.slave(), &after), 0);
    EXPECT_EQ(after.c_lflag, before_.c_lflag);
    EXPECT_EQ(after.c_iflag, before_.c_iflag);
    EXPECT_EQ(after.c_cc[VMIN], before_.c_cc[VMIN]);
    EXPECT_TRUE(after.c_lflag & ECHO);
    EXPECT_TRUE(after.c_lflag & ICANON);
  }

  testsupport::PtySession pty_;
  termios before_{};
  Question question_;
  std::future<errors::Result<Answer>> result_;
};

const std::string kBoldMessage = "\x1b[39;1mName?\x1b[0m ";
const std::string kQuestionIcon = "\x1b[92;1m?\x1b[0m ";

TEST_F(AskTerminalTest, TypedTextWithEditingKeys) {
  Start(Input{"Name?", "", ""});
  ASSERT_TRUE(pty_.Expect(kBoldMessage));
  pty_.Type("wrold");
  ASSERT_TRUE(pty_.Expect("wrold"));
  // Back to the typo, delete it, retype it in the right place, then add "!" at the end.
  pty_.Type("\x1b[D\x1b[D\x1b[D\x1b[D\x1b[3~\x1b[Cr\x1b[F!\r");
  EXPECT_EQ(Result().value(), Answer("world!"));
  // After acceptance the question line shows the answer.
  EXPECT_THAT(pty_.Screen(), HasSubstr(kBoldMessage + "\x1b[36mworld!\x1b[0m\r\n"));
  ExpectModeRestored();
}

TEST_F(AskTerminalTest, EnterOnEmptyLineTakesTheDefault) {
  Start(Input{"Name?", "vm-1", ""});
  ASSERT_TRUE(pty_.Expect(kBoldMessage + "(vm-1) "));
  pty_.Type("\r");
  EXPECT_EQ(Result().value(), Answer("vm-1"));
  ExpectModeRestored();
}

TEST_F(AskTerminalTest, RejectedAnswerShowsWhyAndAsksAgain) {
  Start(Input{"Name?", "", ""}, {AddValidator(RequiredValue)});
  ASSERT_TRUE(pty_.Expect(kBoldMessage));
  pty_.Type("\r");
  ASSERT_TRUE(pty_.Expect("\x1b[31mX\x1b[0m Sorry, your reply was invalid: Value is required"));
  ASSERT_TRUE(pty_.Expect(kBoldMessage));  // asked again below the error
  pty_.Type("ok\r");
  EXPECT_EQ(Result().value(), Answer("ok"));
  ExpectModeRestored();
}

TEST_F(AskTerminalTest, HiddenInputIsNotEchoed) {
  Start(Password{"Token?", ""});
  ASSERT_TRUE(pty_.Expect("Token?"));
  pty_.Type("s3cret\x7ft\r");
  EXPECT_EQ(Result().value(), Answer("s3cret"));
  EXPECT_THAT(pty_.Screen(), Not(HasSubstr("s3cre")));
  ExpectModeRestored();
}

TEST_F(AskTerminalTest, SelectionMovesWithArrowKeys) {
  Start(Select{"Pick", {"alpha", "beta", "gamma"}, "beta", ""});
  // The default is focused and marked first.
  ASSERT_TRUE(pty_.Expect("  \x1b[39m[ ]\x1b[0m alpha\r\n\x1b[36;1m>\x1b[0m \x1b[32m[x]\x1b[0m \x1b[36;1mbeta\x1b[0m"));
  pty_.Type("\x1b[B");
  ASSERT_TRUE(pty_.Expect("\x1b[36;1m>\x1b[0m \x1b[32m[x]\x1b[0m \x1b[36;1mgamma\x1b[0m"));
  pty_.Type("\x1b[B");  // wraps around to the top
  ASSERT_TRUE(pty_.Expect("\x1b[36;1m>\x1b[0m \x1b[32m[x]\x1b[0m \x1b[36;1malpha\x1b[0m"));
  pty_.Type("\x1b[A\x1b[A\r");
  EXPECT_EQ(Result().value(), Answer(Choice{1, "beta"}));
  EXPECT_THAT(pty_.Screen(), HasSubstr("\x1b[?25h"));  // the cursor is shown again
  ExpectModeRestored();
}

TEST_F(AskTerminalTest, LongSelectionScrolls) {
  std::vector<std::string> options;
  for (char c = 'a'; c <= 'l'; ++c) options.push_back(std::string("option-") + c);
  Start(Select{"Pick", options, "", ""});
  ASSERT_TRUE(pty_.Expect("option-g"));
  EXPECT_THAT(pty_.Screen(), Not(HasSubstr("option-h")));  // seven at a time
  pty_.Type("\x1b[F");                                     // End
  ASSERT_TRUE(pty_.Expect("option-l"));
  pty_.Type("\r");
  EXPECT_EQ(Result().value(), Answer(Choice{11, "option-l"}));
}

// Typing narrows the list (in any letter case) and moves the focus onto a match; Enter with no
// match chooses nothing, and deleting the text brings every option back.
TEST_F(AskTerminalTest, TypingFiltersTheSelection) {
  Start(Select{"Pick", {"web-1", "db-1", "Web-Admin", "db-2"}, "", ""});
  ASSERT_TRUE(pty_.Expect("[type to filter, arrows to move, enter to select]"));
  pty_.Type("ADM");
  ASSERT_TRUE(pty_.Expect("ADM"));
  ASSERT_TRUE(pty_.Expect("\x1b[36;1m>\x1b[0m \x1b[32m[x]\x1b[0m \x1b[36;1mWeb-Admin\x1b[0m"));
  pty_.Type("x");
  ASSERT_TRUE(pty_.Expect("(no match)"));
  pty_.Type("\r");  // nothing to choose: the question stays
  pty_.Type(
      "\x15"
      "db");  // Ctrl-U clears the text
  ASSERT_TRUE(pty_.Expect("\x1b[36;1m>\x1b[0m \x1b[32m[x]\x1b[0m \x1b[36;1mdb-1\x1b[0m"));
  pty_.Type("\x1b[B\r");  // the arrows move among the matches only
  EXPECT_EQ(Result().value(), Answer(Choice{3, "db-2"}));
  ExpectModeRestored();
}

TEST_F(AskTerminalTest, DescriptionsStandInAColumnAndAreNotMatched) {
  Select select{"Pick", {"web-1", "database-2"}, "", ""};
  select.descriptions = {"PoweredOn", "Powered\x1b[31mOff"};
  Start(select);
  ASSERT_TRUE(pty_.Expect("\x1b[36;1mweb-1\x1b[0m       PoweredOn\r\n"));
  ASSERT_TRUE(pty_.Expect("database-2  Powered\\x1b[31mOff"));  // outside text cannot steer the terminal
  pty_.Type("off");
  ASSERT_TRUE(pty_.Expect("(no match)"));
  pty_.Type(
      "\x7f\x7f\x7f"
      "2\r");
  EXPECT_EQ(Result().value(), Answer(Choice{1, "database-2"}));
}

TEST_F(AskTerminalTest, HelpKeyRevealsHelp) {
  Start(Input{"Name?", "", "the project\nof the namespace\n"});
  ASSERT_TRUE(pty_.Expect("[? for help]"));
  pty_.Type("?");
  // Every line of the help, below the help icon; the hint is gone.
  ASSERT_TRUE(pty_.Expect("\x1b[36mi\x1b[0m \x1b[36mthe project\x1b[0m\r\n  \x1b[36mof the namespace\x1b[0m\r\n" +
                          kQuestionIcon + kBoldMessage));
  pty_.Type("a?\r");  // once the help is shown the key is ordinary text
  ASSERT_TRUE(pty_.Expect(kBoldMessage + "a?"));
  EXPECT_EQ(Result().value(), Answer("a?"));
}

TEST_F(AskTerminalTest, CtrlCIsAnInterrupt) {
  Start(Input{"Name?", "", ""}, {AddValidator(RequiredValue)});
  ASSERT_TRUE(pty_.Expect(kBoldMessage));
  pty_.Type("abc\x03");
  auto answer = Result();
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().message(), "interrupt");
  ExpectModeRestored();
}

// Escape leaves a selection as Ctrl-C does; in text it is only a stray key.
TEST_F(AskTerminalTest, EscapeLeavesASelectionButNotText) {
  Start(Select{"Pick", {"a", "b"}, "", ""});
  ASSERT_TRUE(pty_.Expect("Pick"));
  pty_.Type("b\x1b");
  auto answer = Result();
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().message(), kInterrupt);
  ExpectModeRestored();

  Start(Input{"Name?", "", ""});
  ASSERT_TRUE(pty_.Expect(kBoldMessage));
  pty_.Type("ab");
  ASSERT_TRUE(pty_.Expect(kBoldMessage + "ab"));
  pty_.Type("\x1b");
  // Redrawn once the Escape is known to stand alone; only then can the next key not be taken
  // for the rest of an escape sequence.
  ASSERT_TRUE(pty_.Expect(kBoldMessage + "ab"));
  pty_.Type("c\r");
  EXPECT_EQ(Result().value(), Answer("abc"));
}

TEST_F(AskTerminalTest, CtrlDOnEmptyLineEndsTheInput) {
  Start(Select{"Pick", {"a", "b"}, "", ""});
  ASSERT_TRUE(pty_.Expect("Pick"));
  pty_.Type("\x04");
  auto answer = Result();
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().message(), kEndOfInput);
  ExpectModeRestored();
}

TEST_F(AskTerminalTest, CtrlDInTextDeletesInsteadOfEnding) {
  Start(Input{"Name?", "", ""});
  ASSERT_TRUE(pty_.Expect(kBoldMessage));
  pty_.Type("abc\x01\x04\r");  // Home, then delete the "a"
  EXPECT_EQ(Result().value(), Answer("bc"));
}

TEST_F(AskTerminalTest, TerminalClosingMidQuestionIsAnError) {
  Start(Input{"Name?", "", ""}, {AddValidator(RequiredValue)});
  ASSERT_TRUE(pty_.Expect(kBoldMessage));
  pty_.CloseMaster();
  auto answer = Result();
  ASSERT_FALSE(answer.has_value());
  EXPECT_THAT(answer.error().message(), ::testing::AnyOf(kEndOfInput, HasSubstr("Input/output error")));
}

TEST_F(AskTerminalTest, CustomIconsAreDrawn) {
  Start(Input{"Name?", "", ""}, {AddValidator(RequiredValue), WithIconSet([](IconSet* icons) {
                                   icons->question = {"Q", "green"};
                                   icons->error = {"!!", ""};
                                 })});
  ASSERT_TRUE(pty_.Expect("\x1b[32mQ\x1b[0m " + kBoldMessage));
  pty_.Type("\r");
  ASSERT_TRUE(pty_.Expect("!! Sorry, your reply was invalid: Value is required"));
  pty_.Type("x\r");
  EXPECT_EQ(Result().value(), Answer("x"));
}

// Keys come from the terminal but nothing can be drawn on one: the terminal's own line editing
// is used, and hidden input is still not echoed.
TEST_F(AskTerminalTest, TerminalInputWithoutTerminalDisplayReadsLines) {
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  question_ = Password{"Token?", ""};
  auto hidden = std::async(std::launch::async, [&] {
    return Ask(question_, {WithStreams(Stdio{pty_.slave(), out[1], out[1]})});
  });
  // The echo is off once the terminal's mode changes; wait for that before typing.
  termios mode{};
  for (int i = 0; i < 20000 && ::tcgetattr(pty_.slave(), &mode) == 0 && (mode.c_lflag & ECHO); ++i) ::usleep(1000);
  EXPECT_FALSE(mode.c_lflag & ECHO);  // typing on regardless lets the question end
  pty_.Type("s3cret\n");
  EXPECT_EQ(hidden.get().value(), Answer("s3cret"));
  EXPECT_THAT(pty_.Screen(), Not(HasSubstr("s3cret")));
  ExpectModeRestored();

  question_ = Input{"Name?", "", ""};
  auto text = std::async(std::launch::async, [&] {
    return Ask(question_, {WithStreams(Stdio{pty_.slave(), out[1], out[1]})});
  });
  pty_.Type("plain\n");
  EXPECT_EQ(text.get().value(), Answer("plain"));
  ::close(out[0]);
  ::close(out[1]);
}

}  // namespace
}  // namespace orx::term
