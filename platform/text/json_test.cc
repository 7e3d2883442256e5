/*
 * Pins the exact text JsonCompact and JsonIndent produce: escapes, member order and layout.
 */
#include "platform/text/json.h"

#include <gtest/gtest.h>

namespace orx::text {
namespace {

TEST(JsonTest, EscapesHtmlSeparatorsControlsAndInvalidBytes) {
  // The byte sequences are U+2028 and U+2029 in "s", and U+009B and U+00A0 in "c". The first three
  // are escaped, while U+00A0 is not a control and stays as its two bytes.
  nlohmann::ordered_json v = {{"d", "<a href=\"x\">&</a>"},
                              {"s", "x\xe2\x80\xa8y\xe2\x80\xa9"},
                              {"c", "\x01\n\t\x7f\xc2\x9b\xc2\xa0"},
                              {"bad", "a\xff"}};
  EXPECT_EQ(JsonCompact(v),
            R"({"d":"\u003ca href=\"x\"\u003e\u0026\u003c/a\u003e","s":"x\u2028y\u2029","c":"\u0001\n\t\u007f\u009b)"
            "\xc2\xa0"
            R"(","bad":"a\ufffd"})");
}

TEST(JsonTest, OrderedKeepsInsertionOrderAndPlainSortsByBytes) {
  nlohmann::ordered_json ordered;
  ordered["zeta"] = 1;
  ordered["alpha"] = true;
  EXPECT_EQ(JsonCompact(ordered), R"({"zeta":1,"alpha":true})");
  nlohmann::json sorted;
  sorted["b"] = nullptr;
  sorted["B"] = 2.5;
  sorted["\xc3\xa9"] = "e";
  sorted["a"] = nlohmann::json::array();
  // Byte order puts B (0x42) before a (0x61), and the two-byte letter, starting with 0xc3, after
  // all ASCII.
  EXPECT_EQ(JsonCompact(sorted), "{\"B\":2.5,\"a\":[],\"b\":null,\"\xc3\xa9\":\"e\"}");
}

TEST(JsonTest, IndentedForm) {
  nlohmann::ordered_json v = nlohmann::ordered_json::array(
      {{{"name", "a"}, {"tags", nlohmann::ordered_json::array()}}, nlohmann::ordered_json::object()});
  // Empty arrays and objects stay on one line, even when nested.
  EXPECT_EQ(JsonIndent(v), "[\n  {\n    \"name\": \"a\",\n    \"tags\": []\n  },\n  {}\n]");
  EXPECT_EQ(JsonIndent(nlohmann::ordered_json::array()), "[]");
}

}  // namespace
}  // namespace orx::text
