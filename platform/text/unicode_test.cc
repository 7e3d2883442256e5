#include "platform/text/unicode.h"

#include <gtest/gtest.h>

namespace orx::text {
namespace {

TEST(UnicodeTest, TrimsUnicodeWhiteSpace) {
  EXPECT_EQ(TrimRightSpace("a b \t\n"), "a b");
  EXPECT_EQ(TrimRightSpace("x\xe3\x80\x80\xc2\xa0"), "x");  // ideographic and no-break space
  EXPECT_EQ(TrimRightSpace("x\xff "), "x\xff");             // an invalid byte is not space
  EXPECT_EQ(TrimSpace("  \t name \n"), "name");
  EXPECT_TRUE(IsAllSpace(""));
  EXPECT_TRUE(IsAllSpace(" \t\xe2\x80\xa9"));
  EXPECT_FALSE(IsAllSpace(" a "));
}

TEST(UnicodeTest, DisplayWidthCountsWideAndSkipsEscapes) {
  EXPECT_EQ(DisplayWidth("abc"), 3u);
  EXPECT_EQ(DisplayWidth("\xe6\x97\xa5\xe6\x9c\xac"), 4u);  // two wide characters
  EXPECT_EQ(DisplayWidth("e\xcc\x81"), 1u);                 // e with a combining accent
  EXPECT_EQ(DisplayWidth("\x1b[1mbold\x1b[0m"), 4u);
  EXPECT_EQ(DisplayWidth("\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\"), 4u);
  EXPECT_EQ(DisplayWidth("\xff"), 1u);
  EXPECT_EQ(CodePointCount("\xe6\x97\xa5x"), 2u);
}

TEST(UnicodeTest, InvalidBytesBecomeReplacementCharacter) {
  // An overlong form and a lone surrogate are not UTF-8 either: each of their bytes is replaced.
  EXPECT_EQ(ValidUtf8("a\xff\xc3\xa9"), "a\xef\xbf\xbd\xc3\xa9");
  EXPECT_EQ(ValidUtf8("\xc0\xaf"), "\xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_EQ(ValidUtf8("\xed\xa0\x80"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_EQ(ToLower("Na\xc3\x8fVE \xff"), "na\xc3\xafve \xef\xbf\xbd");
  // One code point for one: "ß" becomes "ẞ", never "SS".
  EXPECT_EQ(ToUpper("stra\xc3\x9f"
                    "e \xce\xbb"),
            "STRA\xe1\xba\x9e"
            "E \xce\x9b");
}

}  // namespace
}  // namespace orx::text
