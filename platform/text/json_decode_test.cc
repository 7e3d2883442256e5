/*
 * Checks DecodeJson and DecodeOrderedJson for agreement with nlohmann's own parser, a bound on
 * nesting wherever it occurs, and error messages that give a position without repeating input
 * text. The tests walk tables of documents, so a new case is one more entry.
 */
#include "platform/text/json_decode.h"

#include <gtest/gtest.h>

#include <string>

namespace orx::text {
namespace {

std::string Nested(std::size_t levels, std::string_view inner = "") {
  // Nested(3, "1") gives [[[1]]]; with no inner text the innermost array is empty.
  return std::string(levels, '[') + std::string(inner) + std::string(levels, ']');
}

TEST(DecodeJson, BuildsTheSameTreeAsTheLibrary) {
  const char* docs[] = {
      R"({"b":[1,-2,3.5,18446744073709551615,true,false,null,"\u00e9\ud83d\ude00"],"a":{"":{}},"c":[[],{}]})",
      R"("text")",
      " 7 ",
      "null",
      R"({"dup":1,"x":0,"dup":2})",
  };
  // Plain trees are compared as values, ordered ones as dumped text, which also shows member
  // order. For the repeated key the library keeps the last value, 2.
  for (const char* doc : docs) {
    auto plain = DecodeJson(doc);
    ASSERT_TRUE(plain) << doc << ": " << plain.error().message();
    EXPECT_EQ(*plain, nlohmann::json::parse(doc)) << doc;
    auto ordered = DecodeOrderedJson(doc);
    ASSERT_TRUE(ordered) << doc;
    EXPECT_EQ(ordered->dump(), nlohmann::ordered_json::parse(doc).dump()) << doc;
  }
}

TEST(DecodeJson, NestingIsBoundedAtEveryPosition) {
  EXPECT_TRUE(DecodeJson(Nested(kMaxJsonDepth, "1")));
  EXPECT_TRUE(DecodeJson("{\"a\":" + Nested(kMaxJsonDepth - 1) + "}"));
  // The object around "a" takes one level itself, so kMaxJsonDepth arrays inside it are one too
  // many, while the kMaxJsonDepth - 1 above still fit.
  const std::string too_deep[] = {
      Nested(kMaxJsonDepth + 1),
      "{\"a\":" + Nested(kMaxJsonDepth) + "}",
      R"({"type":"MODIFIED","object":{"status":)" + Nested(1'000'000) + "}}",
      // Never closed: refused on the depth, not read to the end.
      std::string(10'000'000, '['),
  };
  for (const auto& doc : too_deep) {
    auto decoded = DecodeOrderedJson(doc);
    ASSERT_FALSE(decoded) << doc.size();
    EXPECT_EQ(decoded.error().message(), "nesting deeper than 512 levels");
  }
}

TEST(DecodeJson, FaultsNameThePlaceButNeverTheInput) {
  // Columns count from 1. The unclosed string's document has 17 characters and fails at column 18,
  // one past its end; a line feed restarts the count, so the second case fails at column 2.
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {R"({"token": "s3cr3t)",
       "parse error at line 1, column 18: syntax error while parsing value - "
       "invalid string: missing closing quote"},
      {"{\"a\":\n s3cr3t}",
       "parse error at line 2, column 2: syntax error while parsing value - "
       "invalid literal"},
      {"\"s3cr3t\xff\"",
       "parse error at line 1, column 8: syntax error while parsing value - "
       "invalid string: ill-formed UTF-8 byte"},
      {"[1] 2",
       "parse error at line 1, column 5: syntax error while parsing value - "
       "unexpected number literal; expected end of input"},
      {"",
       "parse error at line 1, column 1: syntax error while parsing value - "
       "unexpected end of input; expected '[', '{', or a literal"},
      {"[1e99999]", "number overflow parsing"},
  };
  for (const auto& c : cases) {
    auto decoded = DecodeJson(c.text);
    ASSERT_FALSE(decoded) << c.text;
    EXPECT_EQ(decoded.error().message(), c.want);
    EXPECT_EQ(decoded.error().message().find("s3cr3t"), std::string::npos);
    EXPECT_EQ(decoded.error().message().find("99999"), std::string::npos);
  }
}

}  // namespace
}  // namespace orx::text
