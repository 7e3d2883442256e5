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

TEST(PrintableTest, EscapesControlsAndBrokenBytesAndNothingElse) {
  struct Case {
    std::string in, want, want_lines;  // Printable, PrintableLines
  } cases[] = {
      {"", "", ""},
      // Ordinary text, quotes, backslashes, tabs and non-ASCII letters stay as they are.
      {"vm \"web-1\" \\x1b\tcaf\xc3\xa9 \xe2\x9c\x93 \xc2\xa0", "vm \"web-1\" \\x1b\tcaf\xc3\xa9 \xe2\x9c\x93 \xc2\xa0",
       "vm \"web-1\" \\x1b\tcaf\xc3\xa9 \xe2\x9c\x93 \xc2\xa0"},
      // A title change, a screen clear, a return over the line and a hyperlink.
      {"\x1b]0;owned\x07\x1b[2J\r[ok] Success\x1b]8;;https://evil\x1b\\x\x1b]8;;\x1b\\",
       R"(\x1b]0;owned\a\x1b[2J\r[ok] Success\x1b]8;;https://evil\x1b\x\x1b]8;;\x1b\)",
       R"(\x1b]0;owned\a\x1b[2J\r[ok] Success\x1b]8;;https://evil\x1b\x\x1b]8;;\x1b\)"},
      {std::string("a\0b\x7f\n", 5), R"(a\x00b\x7f\n)", std::string("a\\x00b\\x7f\n")},
      // C1 controls, CSI among them, are code points; a lone 0x9b byte is not UTF-8.
      {"\xc2\x9b"
       "31m \xc2\x85 \x9b"
       "31m",
       R"(\u009b31m \u0085 \x9b31m)", R"(\u009b31m \u0085 \x9b31m)"},
      {"ok\xff\xed\xa0\x80\xc0\x80", R"(ok\xff\xed\xa0\x80\xc0\x80)", R"(ok\xff\xed\xa0\x80\xc0\x80)"},
      {"two\nlines\r\n", R"(two\nlines\r\n)", "two\nlines\\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Printable(c.in), c.want) << Quote(c.in);
    EXPECT_EQ(PrintableLines(c.in), c.want_lines) << Quote(c.in);
    // Escaping what is already escaped changes nothing.
    EXPECT_EQ(Printable(Printable(c.in)), Printable(c.in)) << Quote(c.in);
  }
}

}  // namespace
}  // namespace orx::text
