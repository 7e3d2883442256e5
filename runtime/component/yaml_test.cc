/*
 * Checks the YAML written for a list of rows: key order, indentation, quoting and the handling of
 * invalid UTF-8. Layout is compared byte for byte. The quoting test parses the document back
 * instead and compares values and tags, so it holds for either style of quotes.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/yaml/parse.h"
#include "runtime/component/outputwriter_yaml.h"

namespace orx::component {
namespace {

// Runs of digits compare as numbers: "item2" precedes "item10" because 2 < 10, although byte order
// would say the opposite. Each pair is tried both ways round, and equal keys must not be less than
// each other, as sorting requires.
TEST(YamlTest, NaturalKeyOrder) {
  const struct {
    const char* a;
    const char* b;
  } ascending[] = {{"item2", "item10"}, {"a", "b"},      {"B", "a"},
                   {"a", "a1"},         {"x9y", "x10a"}, {"1", "01x"},  // equal numbers: the text after them decides
                   {"01", "1"},                                         // equal up to leading zeros: byte order
                   {"a1b2", "a1b10"}};
  for (const auto& c : ascending) {
    EXPECT_TRUE(NaturalLess(c.a, c.b)) << c.a << " < " << c.b;
    EXPECT_FALSE(NaturalLess(c.b, c.a)) << c.b << " !< " << c.a;
  }
  EXPECT_FALSE(NaturalLess("same", "same"));
}

TEST(YamlTest, DocumentShape) {
  nlohmann::ordered_json row = {
      {"item10", 1},
      {"item2", "two"},
      {"nested", {{"z", nlohmann::ordered_json::array({1, "x"})}, {"a", nlohmann::ordered_json::object()}}},
      {"empty_list", nlohmann::ordered_json::array()},
      {"nothing", nullptr},
      {"ratio", 0.1},
      {"flag", false},
  };
  auto doc = EncodeYAML({row, nlohmann::ordered_json::object()});
  ASSERT_TRUE(doc.has_value()) << doc.error().message();
  // Members come out in natural key order at each level, not in the order of insertion. The value
  // after the two columns of "a:" starts at the fourth column, hence the two blanks.
  EXPECT_EQ(*doc,
            "-   empty_list: []\n"
            "    flag: false\n"
            "    item2: two\n"
            "    item10: 1\n"
            "    nested:\n"
            "        a:  {}\n"
            "        z:\n"
            "            -   1\n"
            "            -   x\n"
            "    nothing: null\n"
            "    ratio: 0.1\n"
            "-   {}\n");
  // No rows still make a document, an empty list, whereas a row without members is written as {}.
  EXPECT_EQ(EncodeYAML({}).value(), "[]\n");
}

TEST(YamlTest, TextThatWouldReadAsAnotherTypeIsQuoted) {
  // These would be read as a boolean, null, number, base-60 number, date or merge key, or would
  // break the syntax. The plain list holds near misses such as "truex" and "1 2", which must stay
  // unquoted.
  const std::vector<std::string> quoted = {"true", "False", "yes",  "off", "n",      "null",  "~",          "",
                                           "123",  "-1.5",  "0x1F", "1e3", "1_000",  "12:30", "2024-01-02", ".5",
                                           ".inf", "-.Inf", ".NaN", "<<",  "  lead", "a: b",  "- x",        "#c"};
  const std::vector<std::string> plain = {"vm web-console", "unknown flag", "v1.2", "x123",
                                          "truex",          "日本",         "a-b",  "1 2"};
  nlohmann::ordered_json row = nlohmann::ordered_json::object();
  for (std::size_t i = 0; i < quoted.size(); ++i) row["q" + std::to_string(i)] = quoted[i];
  for (std::size_t i = 0; i < plain.size(); ++i) row["p" + std::to_string(i)] = plain[i];
  row["number"] = 123;
  row["nan"] = std::numeric_limits<double>::quiet_NaN();
  auto doc = EncodeYAML({row});
  ASSERT_TRUE(doc.has_value());
  // Read back: every text is still the same text and is not a plain scalar a reader would type.
  auto parsed = yaml::Parse(*doc);
  ASSERT_TRUE(parsed && parsed->root) << *doc;
  const yaml::Node& back = *parsed->root->children.at(0);
  // A mapping's children alternate key and value, hence the step of two. A missing key is reported
  // and the mapping itself returned, so the caller still has a valid node.
  auto member = [&](const std::string& key) -> const yaml::Node& {
    for (std::size_t i = 0; i + 1 < back.children.size(); i += 2) {
      if (back.children[i]->value == key) return *back.children[i + 1];
    }
    ADD_FAILURE() << key << " missing";
    return back;
  };
  // The parser tags a quoted scalar "!" and a plain one "?", which shows how each text was
  // written.
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    const yaml::Node& node = member("q" + std::to_string(i));
    EXPECT_EQ(node.value, quoted[i]);
    EXPECT_EQ(node.tag, "!") << '"' << quoted[i] << "\" was written plain";
  }
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(member("p" + std::to_string(i)).value, plain[i]);
    EXPECT_EQ(member("p" + std::to_string(i)).tag, "?") << plain[i];
  }
  EXPECT_EQ(member("number").tag, "?");
  EXPECT_EQ(member("number").value, "123");
  // The number is written as plain .nan, while the text ".NaN" above is quoted, so the two stay
  // distinct.
  EXPECT_EQ(member("nan").value, ".nan");
}

// The byte 0xff cannot occur in UTF-8. It is replaced by U+FFFD, the bytes ef bf bd, and encoding
// does not fail.
TEST(YamlTest, InvalidUtf8BecomesReplacementCharacter) {
  auto doc = EncodeYAML({nlohmann::ordered_json{{"k", "a\xff"}}});
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(*doc, "-   k:  a\xef\xbf\xbd\n");
}

}  // namespace
}  // namespace orx::component
