/*
 * Checks the text helpers, the styler and the prompt validators by calling them directly, with no
 * prompt or stream involved. The styler test builds its own Styler objects with a fixed switch,
 * because the package styler's setting depends on the environment of the test run.
 */
#include <gtest/gtest.h>

#include "runtime/component/style.h"
#include "runtime/component/validators.h"

namespace orx::component {
namespace {

// The accented text is five bytes but three code points, so width 4 adds one blank where a byte
// count would add none. Zero and negative widths leave the text as it is.
TEST(TextFuncsTest, RpadCountsCodePoints) {
  struct Case {
    const char* text;
    int width;
    const char* want;
  } cases[] = {
      {"ab", 5, "ab   "},
      {"abcdef", 3, "abcdef"},
      {"abc", 3, "abc"},
      {"", 2, "  "},
      {"\xc3\xa9t\xc3\xa9", 4, "\xc3\xa9t\xc3\xa9 "},
      {"ab", 0, "ab"},
      {"ab", -4, "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(Rpad(c.text, c.width), c.want) << c.text << " " << c.width;
}

TEST(TextFuncsTest, TrimRightSpaceKeepsInnerSpace) {
  EXPECT_EQ(TrimRightSpace("a b\tc \t\n\n"), "a b\tc");
  EXPECT_EQ(TrimRightSpace("  lead"), "  lead");
  EXPECT_EQ(TrimRightSpace(" \t\n"), "");
}

// Letter case matters, and a prefix longer than the text cannot match.
TEST(TextFuncsTest, BeginsWithIsBytewise) {
  EXPECT_TRUE(BeginsWith("web-console", "web"));
  EXPECT_TRUE(BeginsWith("anything", ""));
  EXPECT_TRUE(BeginsWith("", ""));
  EXPECT_FALSE(BeginsWith("web", "web-console"));
  EXPECT_FALSE(BeginsWith("Web", "web"));
}

TEST(TextFuncsTest, StylerWrapsOnlyWhenEnabled) {
  Styler on(true);
  EXPECT_EQ(on.Bold("Usage:"), "\x1b[1mUsage:\x1b[0m");
  EXPECT_EQ(on.Underline("link"), "\x1b[4mlink\x1b[0m");
  Styler off(false);
  EXPECT_EQ(off.Bold("Usage:"), "Usage:");
  EXPECT_EQ(off.Underline("link"), "link");
  // The package functions follow the package styler, decided once for the process.
  EXPECT_EQ(&NewStyler(), &NewStyler());
  // Compared with the package styler instead of a fixed string, since styling may be on or off
  // here.
  EXPECT_EQ(Bold("x"), NewStyler().Bold("x"));
}

TEST(ValidatorsTest, NoOnlySpacesRejectsOnlyBlankText) {
  struct Case {
    Answer answer;
    bool ok;
  } cases[] = {
      {std::string(""), false},
      {std::string("  \t "), false},
      {std::string("\xe3\x80\x80"), false},  // an ideographic space
      {std::string("  a  "), true},
      {std::string("x"), true},
      {term::Choice{0, ""}, true},
      {term::Choice{1, " "}, true},  // not text: accepted
  };
  for (const auto& c : cases) {
    auto status = NoOnlySpaces(c.answer);
    EXPECT_EQ(status.has_value(), c.ok) << term::AnswerText(c.answer);
    if (!status) {
      EXPECT_EQ(status.error().message(), "value contains only spaces");
    }
  }
}

// A single blank passes Required, so refusing blank text takes NoOnlySpaces. That check also
// refuses empty text, so when both are given their order decides which message an empty answer
// gets.
TEST(ValidatorsTest, RequiredRejectsOnlyEmptyText) {
  auto empty = Required(std::string());
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().message(), "Value is required");
  EXPECT_TRUE(Required(std::string(" ")).has_value());
  EXPECT_TRUE(Required(term::Choice{0, "a"}).has_value());
}

}  // namespace
}  // namespace orx::component
