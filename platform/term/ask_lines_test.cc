// Questions whose input is not a terminal: one line per question, and an error at the end of
// the input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/term/ask.h"
#include "tests/support/pipe_streams.h"

namespace orx::term {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Answers come from a pipe holding what the test feeds; what the question draws goes to another.
class AskLinesTest : public ::testing::Test {
 protected:
  // Closes the input after the text, so a question that reads past it meets the end of input
  // instead of blocking.
  void Feed(std::string_view input) {
    pipes_.Feed(input);
    pipes_.EndInput();
  }
  errors::Result<Answer> AskWith(const Question& q, std::vector<AskOpt> opts = {}) {
    // Placed first so that the options of a test apply on top of the streams. With the same pipe
    // as out and err, the question lands there whichever of the two is chosen.
    opts.insert(opts.begin(), WithStreams(Stdio{pipes_.in(), pipes_.out(), pipes_.out()}));
    return Ask(q, opts);
  }
  std::string Shown() { return pipes_.Shown(); }
  testing::PipeStreams pipes_;
};

// Each Ask builds a new asker on the same pipe, so this also checks that none of them swallows
// lines meant for the next. The "\r\n" and "\n" endings are both stripped.
TEST_F(AskLinesTest, ReadsOneLinePerQuestion) {
  Feed("first\r\nsecond\nthird");
  EXPECT_EQ(AskWith(Input{"One?", "", ""}).value(), Answer("first"));
  EXPECT_EQ(AskWith(Input{"Two?", "", ""}).value(), Answer("second"));
  EXPECT_EQ(AskWith(Input{"Three?", "", ""}).value(), Answer("third"));  // last line without line end
  auto end = AskWith(Input{"Four?", "", ""});
  ASSERT_FALSE(end.has_value());
  EXPECT_EQ(end.error().message(), kEndOfInput);
  // Plain text on a pipe: no colours, and each answer is shown after its question.
  std::string shown = Shown();
  EXPECT_THAT(shown, HasSubstr("? One? first\n? Two? second\n? Three? third\n? Four? "));
  EXPECT_THAT(shown, Not(HasSubstr("\x1b")));
}

TEST_F(AskLinesTest, EmptyLineTakesTheDefault) {
  // A lone line end is an empty answer, unlike a closed input, which is an error.
  Feed("\n");
  EXPECT_EQ(AskWith(Input{"Name?", "dflt", ""}).value(), Answer("dflt"));
  EXPECT_THAT(Shown(), HasSubstr("? Name? (dflt) "));
}

TEST_F(AskLinesTest, RejectedAnswersAreAskedAgainUntilValid) {
  // Three candidates for one question: the empty line fails RequiredValue, the three spaces pass
  // it but fail no_blank, and "ok" passes both.
  Feed("\n   \nok\n");
  Validator no_blank = [](const Answer& a) -> errors::Status {
    // True for an empty string too, but RequiredValue is added first and reports that case with
    // its own message.
    if (std::get<std::string>(a).find_first_not_of(' ') == std::string::npos) return errors::Fail("blank");
    return {};
  };
  auto answer = AskWith(Input{"Name?", "", ""}, {AddValidator(RequiredValue), AddValidator(no_blank)});
  EXPECT_EQ(answer.value(), Answer("ok"));
  std::string shown = Shown();
  EXPECT_THAT(shown, HasSubstr("X Sorry, your reply was invalid: Value is required\n"));
  EXPECT_THAT(shown, HasSubstr("X Sorry, your reply was invalid: blank\n"));
}

// The empty line is rejected, and the second Collect finds the input closed; its error must leave
// the loop rather than count as another rejection.
TEST_F(AskLinesTest, EndOfInputWhileRejectedIsAnErrorNotALoop) {
  Feed("\n");
  auto answer = AskWith(Input{"Name?", "", ""}, {AddValidator(RequiredValue)});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().message(), kEndOfInput);
}

TEST_F(AskLinesTest, SelectionTakesANumberAnOptionOrTheDefault) {
  // Numbers count from 1 while Choice holds an index from 0, so "2" gives index 1. "gamma" matches
  // by its text, and the empty line takes the default, index 2.
  Feed("2\ngamma\n\n7\nbeta\n");
  Select q{"Pick", {"alpha", "beta", "gamma"}, "gamma", ""};
  EXPECT_EQ(AskWith(q).value(), Answer(Choice{1, "beta"}));
  EXPECT_EQ(AskWith(q).value(), Answer(Choice{2, "gamma"}));
  EXPECT_EQ(AskWith(q).value(), Answer(Choice{2, "gamma"}));
  // No validator is added here, so the refusal comes from the asker itself.
  EXPECT_EQ(AskWith(q).value(), Answer(Choice{1, "beta"}));  // 7 is refused, beta is read next
  std::string shown = Shown();
  EXPECT_THAT(shown, HasSubstr("  1) alpha\n  2) beta\n  3) gamma\n? Pick [1-3] (gamma) "));
  EXPECT_THAT(shown, HasSubstr("X Sorry, your reply was invalid: \"7\" is not one of the options\n"));
}

TEST_F(AskLinesTest, SelectionListsTheDescriptionsBesideTheOptions) {
  Feed("2\n");
  // The escape byte in the second description must come out as the four visible characters \x1b.
  EXPECT_EQ(AskWith(Select{"Pick", {"web-1", "off-1"}, "", "", {"PoweredOn", "Powered\x1bOff"}}).value(),
            Answer(Choice{1, "off-1"}));
  EXPECT_THAT(Shown(), HasSubstr("  1) web-1  PoweredOn\n  2) off-1  Powered\\x1bOff\n? Pick [1-2] "));
}

TEST_F(AskLinesTest, HiddenAnswerIsNeverShown) {
  Feed("s3cret\n");
  EXPECT_EQ(AskWith(Password{"Token?", ""}).value(), Answer("s3cret"));
  EXPECT_THAT(Shown(), Not(HasSubstr("s3cret")));
}

TEST_F(AskLinesTest, HelpKeyShowsHelpAndAsksAgain) {
  // The first line is the help key alone: it brings up the help and is not returned as an answer.
  Feed("?\nanswer\n");
  EXPECT_EQ(AskWith(Input{"Name?", "", "the project of the namespace"}).value(), Answer("answer"));
  EXPECT_THAT(Shown(), HasSubstr("[? for help] ?\ni the project of the namespace\n? Name? [? for help] answer\n"));
}

TEST_F(AskLinesTest, ControlCharactersInAnAnswerAreEchoedAsEscapes) {
  // The literal is split because a hex escape takes every hex digit after it: "\x9b31" would be
  // read as one escape.
  Feed(
      "a\x1b[2J\xc2\x9b"
      "31m\rb\n");
  // The returned answer keeps the raw bytes; only the echo is escaped. The "\r" stays because it
  // is not part of the line end.
  EXPECT_EQ(AskWith(Input{"Name?", "", ""}).value(), Answer("a\x1b[2J\xc2\x9b"
                                                            "31m\rb"));
  EXPECT_THAT(Shown(), HasSubstr("? Name? a\\x1b[2J\\u009b31m\\rb\n"));
}

// Covers failures of the question check and of an option; both happen before an asker exists, so
// nothing is drawn or read.
TEST_F(AskLinesTest, BadQuestionsAndOptionsFailBeforeAnythingIsShown) {
  Feed("x\n");
  auto no_options = AskWith(Select{"Pick", {}, "", ""});
  EXPECT_FALSE(no_options.has_value());
  auto bad_default = AskWith(Select{"Pick", {"a"}, "b", ""});
  ASSERT_FALSE(bad_default.has_value());
  EXPECT_EQ(bad_default.error().message(), "default value \"b\" is not one of the options");
  auto short_descriptions = AskWith(Select{"Pick", {"a", "b"}, "", "", {"one"}});
  ASSERT_FALSE(short_descriptions.has_value());
  EXPECT_EQ(short_descriptions.error().message(), "a selection needs one description per option, or none");
  AskOpt failing = [](AskOptions*) -> errors::Status { return errors::Fail("bad option"); };
  auto failed = AskWith(Input{"Name?", "", ""}, {failing});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "bad option");
  // Checked after all four failures and before the valid question below, which does draw.
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(AskWith(Input{"Name?", "", ""}).value(), Answer("x"));  // the input was left alone
}

}  // namespace
}  // namespace orx::term
