/*
 * Checks how a question's description becomes one of three kinds of prompt, and how Prompt behaves
 * when its answers come from a pipe. The first tests call the translation functions alone and
 * touch no stream. The others share a fixture that feeds input, hands Prompt the pipe ends through
 * WithStdio and reads back what was shown, so input has to be fed or ended before Prompt is
 * called.
 */
#include "runtime/component/prompt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/pipe_streams.h"

namespace orx::component {
namespace {

using ::testing::HasSubstr;

// The filled fields choose the kind: Sensitive gives a Password, otherwise Options give a Select,
// and with neither it is an Input. The kind is asserted fatally each time because std::get throws
// on another alternative.
TEST(PromptConfigTest, ChoosesTheKindOfQuestion) {
  auto hidden = translatePromptConfig({.Message = "Token", .Options = {"a", "b"}, .Sensitive = true, .Help = "h"});
  ASSERT_TRUE(std::holds_alternative<term::Password>(hidden));  // Sensitive wins over Options
  EXPECT_EQ(std::get<term::Password>(hidden).message, "Token");
  EXPECT_EQ(std::get<term::Password>(hidden).help, "h");

  auto select = translatePromptConfig(
      {.Message = "Pick", .Options = {"a", "b"}, .Default = "b", .Help = "h", .Descriptions = {"on", "off"}});
  ASSERT_TRUE(std::holds_alternative<term::Select>(select));
  EXPECT_EQ(std::get<term::Select>(select).options, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(std::get<term::Select>(select).default_value, "b");
  EXPECT_EQ(std::get<term::Select>(select).descriptions, (std::vector<std::string>{"on", "off"}));

  auto input = translatePromptConfig({.Message = "Project", .Default = "p1"});
  ASSERT_TRUE(std::holds_alternative<term::Input>(input));
  EXPECT_EQ(std::get<term::Input>(input).message, "Project");
  EXPECT_EQ(std::get<term::Input>(input).default_value, "p1");
}

TEST(PromptConfigTest, DefaultsUseTheProcessStreamsAndTheRuntimeIcons) {
  PromptOptions o = defaultPromptOptions();
  EXPECT_EQ(o.Stdio.in, 0);
  EXPECT_EQ(o.Stdio.out, 1);
  EXPECT_EQ(o.Stdio.err, 2);
  EXPECT_TRUE(o.Validators.empty());
  EXPECT_EQ(o.Icons.error.text, "X");
  EXPECT_EQ(o.Icons.error.format, "red");
  EXPECT_EQ(o.Icons.question.format, "cyan+b");
  EXPECT_EQ(o.Icons.unmarked_option.text, "[ ]");
  EXPECT_EQ(o.Icons.unmarked_option.format, "default+hb");
  EXPECT_EQ(o.Icons.focused_option.text, ">");

  // The facility keeps its own help-input icon.
  term::AskOptions facility;
  // Applied to a fresh AskOptions, the translated options lay the runtime's icons over the
  // facility's defaults, so an icon they do not set still has its default here.
  for (const auto& opt : translatePromptOpts(o)) ASSERT_TRUE(opt(&facility).has_value());
  EXPECT_EQ(facility.icons.help_input.text, term::DefaultIcons().help_input.text);
  EXPECT_EQ(facility.icons.question.format, "cyan+b");
  EXPECT_EQ(facility.icons.marked_option.text, "[x]");
}

TEST(PromptConfigTest, OkResponsesAreLowerAndUpperY) {
  EXPECT_TRUE(IsOkResponse("y"));
  EXPECT_TRUE(IsOkResponse("Y"));
  EXPECT_FALSE(IsOkResponse("yes"));
  EXPECT_FALSE(IsOkResponse(""));
}

// Prompt reading its answers from a pipe.
class PromptPipeTest : public ::testing::Test {
 protected:
  void Feed(std::string_view input) { pipes_.Feed(input); }
  // Output and errors share one pipe, so Shown() holds questions and rejections together and their
  // order can be compared.
  PromptOpt Streams() { return WithStdio(term::Stdio{pipes_.in(), pipes_.out(), pipes_.out()}); }
  std::string Shown() { return pipes_.Shown(); }
  orx::testing::PipeStreams pipes_;
};

TEST_F(PromptPipeTest, ValidatorsRunInOrderUntilAnAnswerPasses) {
  // Three lines, three answers: the empty one fails Required, " \t " passes Required but fails
  // NoOnlySpaces, and " my-project " passes both and is stored with its outer blanks.
  Feed("\n \t \n my-project \n");
  std::string answer;
  auto status = Prompt({.Message = "Provide the project name of the namespace"}, &answer, Streams(),
                       WithValidator(Required), WithValidator(NoOnlySpaces));
  ASSERT_TRUE(status.has_value()) << status.error().message();
  EXPECT_EQ(answer, " my-project ");
  std::string shown = Shown();
  auto required = shown.find("X Sorry, your reply was invalid: Value is required\n");
  auto spaces = shown.find("X Sorry, your reply was invalid: value contains only spaces\n");
  ASSERT_NE(required, std::string::npos);
  ASSERT_NE(spaces, std::string::npos);
  EXPECT_LT(required, spaces);
}

TEST_F(PromptPipeTest, FirstRejectingValidatorDecidesTheMessage) {
  Feed("\nok\n");
  std::string answer;
  // The counter must last from one answer to the next: call 0 rejects the empty line with "first",
  // call 1 accepts "ok". Required would refuse the empty line too, so the absence of its message
  // shows that it was not consulted.
  Validator rejects_once = [n = 0](const Answer&) mutable -> errors::Status {
    return n++ == 0 ? errors::Status(errors::Fail("first")) : errors::Status();
  };
  ASSERT_TRUE(
      Prompt({.Message = "Q"}, &answer, Streams(), WithValidator(rejects_once), WithValidator(Required)).has_value());
  EXPECT_EQ(answer, "ok");
  std::string shown = Shown();
  EXPECT_THAT(shown, HasSubstr("invalid: first\n"));
  EXPECT_THAT(shown, ::testing::Not(HasSubstr("Value is required")));
}

// The failing option stands between two good ones, and neither the stored answer nor the output
// may change because of it.
TEST_F(PromptPipeTest, FailingOptionEndsPromptBeforeAnythingIsAsked) {
  Feed("unread\n");
  std::string answer = "kept";
  PromptOpt failing = [](PromptOptions*) -> errors::Status { return errors::Fail("cannot set up"); };
  auto status = Prompt({.Message = "Q"}, &answer, Streams(), failing, WithValidator(Required));
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().message(), "cannot set up");
  EXPECT_EQ(answer, "kept");
  EXPECT_EQ(Shown(), "");
  // Reading "unread" now proves that the failed call took nothing from the pipe.
  ASSERT_TRUE(Prompt({.Message = "Q"}, &answer, Streams()).has_value());
  EXPECT_EQ(answer, "unread");
}

TEST_F(PromptPipeTest, FacilityErrorsComeBackUnchanged) {
  pipes_.EndInput();
  std::string answer;
  auto status = Prompt({.Message = "Q"}, &answer, Streams(), WithValidator(Required));
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().message(), "end of input");
}

TEST_F(PromptPipeTest, SelectionStoresTheChosenOption) {
  // The number typed counts from one, so 2 picks "beta". NoOnlySpaces sees a term::Choice and
  // accepts it, and the string receives the option's text.
  Feed("2\n");
  std::string answer;
  ASSERT_TRUE(Prompt({.Message = "Pick", .Options = {"alpha", "beta"}}, &answer, Streams(), WithValidator(NoOnlySpaces))
                  .has_value());
  EXPECT_EQ(answer, "beta");
}

}  // namespace
}  // namespace orx::component
