/*
 * Checks the parameters built from valid, partly valid and unknown formats, and the exact bytes
 * Colorize puts around a text.
 */
#include "platform/term/style.h"

#include <gtest/gtest.h>

namespace orx::term {
namespace {

// "purple+b" shows that an unknown colour does not discard the attributes after it, and "256" lies
// just past the last extended colour.
TEST(StyleTest, FormatsBecomeSgrParameters) {
  struct Case {
    const char* format;
    const char* params;
  } cases[] = {
      {"red", "31"},
      {"cyan+b", "36;1"},
      {"default+hb", "39;1"},
      {"green+h", "92"},
      {"white+bu", "37;1;4"},
      {"208", "38;5;208"},
      {"default", "39"},
      {"", ""},
      {"purple", ""},
      {"purple+b", "1"},
      {"256", ""},
      {"red+xz", "31"},
  };
  for (const auto& c : cases) EXPECT_EQ(SgrParameters(c.format), c.params) << c.format;
}

TEST(StyleTest, ColorizeWrapsInSequenceAndReset) {
  EXPECT_EQ(Colorize("X", "red"), "\x1b[31mX\x1b[0m");
  EXPECT_EQ(Colorize("?", "cyan+b"), "\x1b[36;1m?\x1b[0m");
  EXPECT_EQ(Colorize("plain", ""), "plain");
  EXPECT_EQ(Colorize("plain", "nonsense"), "plain");
}

}  // namespace
}  // namespace orx::term
