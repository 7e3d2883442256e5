#include "platform/text/quote.h"

#include <gtest/gtest.h>

namespace orx::text {
namespace {

TEST(QuoteTest, EscapesLikeTheQuotedVerb) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", R"("")"},
      {"plain vm-1", R"("plain vm-1")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\x00\x1b\x7f", 3), R"("\x00\x1b\x7f")"},
      {"caf\xc3\xa9 \xe2\x9c\x93", "\"caf\xc3\xa9 \xe2\x9c\x93\""},  // printable non-ASCII stays
      {"\xc2\xa0", R"("\u00a0")"},                                   // no-break space is not printable
      {"\xe2\x80\xa8", R"("\u2028")"},
      {"\xf3\xa0\x80\x81", R"("\U000e0001")"},  // a format character beyond the BMP
      {"ok\xff\xfe", R"("ok\xff\xfe")"},        // invalid UTF-8 bytes
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},    // an encoded surrogate is invalid
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace orx::text
