// The YAML writer: the block layout, and texts that must be quoted to read back as themselves.
#include "platform/yaml/emit.h"

#include <gtest/gtest.h>

#include "platform/yaml/json.h"
#include "platform/yaml/parse.h"
#include "platform/yaml/scalar.h"

namespace orx::yaml {
namespace {

using Json = nlohmann::ordered_json;

// The empty text is tested first, so PlainScalarIsText is asked only about texts that hold
// something. What it does not take for a text, such as a number, is then quoted.
EmitOptions TypedTextsQuoted() {
  EmitOptions options;
  options.must_quote = [](std::string_view s) { return s.empty() || !PlainScalarIsText(s); };
  return options;
}

TEST(YamlEmit, BlockLayout) {
  // Braces whose elements are all pairs led by a string build an object, so {{"a", nullptr},
  // {"bc", true}} is a mapping. The key of 1025 characters is one past the 1024 that YAML allows a
  // key written without "? ".
  Json tree = {{"name", "web"},
               {"ports", Json::array({80, Json::array({1, 2}), {{"a", nullptr}, {"bc", true}}, Json::object()})},
               {"empty", Json::array()},
               {std::string(1025, 'k'), "long key"}};
  // A nested mapping starts on its dash's line while a nested sequence opens below its dash. With
  // inline_empty off, the empty list under a key takes a line of its own, yet the empty mapping
  // that is an item stays after its dash.
  EXPECT_EQ(Emit(tree, TypedTextsQuoted()),
            "name: web\n"
            "ports:\n"
            "  - 80\n"
            "  -\n"
            "    - 1\n"
            "    - 2\n"
            "  - a: ~\n"
            "    bc: true\n"
            "  - {}\n"
            "empty:\n"
            "  []\n"
            "? " +
                std::string(1025, 'k') +
                "\n"
                ": long key\n");
  EXPECT_EQ(Emit(Json::object()), "{}\n");
  EXPECT_EQ(Emit("text"), "text\n");
}

TEST(YamlEmit, EveryTextReadsBackAsItself) {
  const std::string texts[] = {"plain",       "",           "~",           "null",     "true",
                               "123",         "0x1F",       "1.5",         ".inf",     "a: b",
                               "a #b",        "- x",        "-",           "? x",      "#c",
                               "'q'",         "\"q\"",      " lead",       "trail ",   "line\nbreak",
                               "tab\tin",     "cr\rin",     "del\x7fin",   "\x01\x1f", "bom\xef\xbb\xbf",
                               "nel\xc2\x85", "c1\xc2\x80", "--- doc",     "---",      "...",
                               "... x",       "日本",       "back\\slash", "%x",       "@x",
                               "`x",          "!x",         "&x",          "*x",       "|x",
                               ">x",          "{x",         "[x",          "x:",       "x::y",
                               ":x"};
  // Each text serves as an item, a key and a value, because a key has to be quoted as reliably as
  // a value.
  Json seq = Json::array();
  Json map = Json::object();
  for (const auto& t : texts) {
    seq.push_back(t);
    map[t] = t;
  }
  // The third tree puts the mapping inside a list under a key, so the same texts are also written
  // indented.
  for (const Json& tree : {seq, map, Json{{"in", Json::array({map})}}}) {
    std::string text = Emit(tree, TypedTextsQuoted());
    auto document = Parse(text);
    ASSERT_TRUE(document.has_value()) << document.error().message() << "\n" << text;
    auto back = ToJson(*document->root);
    ASSERT_TRUE(back.has_value()) << back.error().message();
    // Converting the ordered tree to nlohmann::json sorts its keys as ToJson's result does, so the
    // dumps compare content and types but not member order.
    EXPECT_EQ(back->dump(), nlohmann::json(tree).dump()) << text;
  }
}

// What a YAML 1.1 reader takes for a line break (next line, the line and paragraph separators)
// or for the start of a stream (the byte order mark) never stands bare: a value that holds one is
// double-quoted with YAML's escape for it, keys as much as values, and reads back unchanged.
TEST(YamlEmit, LineBreaksOfYaml11AreQuotedWithTheirEscapes) {
  const struct {
    std::string text;
    // Raw strings keep the backslash as a character of the output: the bytes C2 85 (U+0085) must
    // come out as the two characters \N.
    std::string written;
  } cases[] = {
      {"x\xc2\x85y", R"("x\Ny")"},
      {"x\xe2\x80\xa8url:\xe2\x80\xa8 https:evil.invalid", R"("x\Lurl:\L https:evil.invalid")"},
      {"x\xe2\x80\xa9y", R"("x\Py")"},
      {"\xef\xbb\xbfx", R"("\uFEFFx")"},
      {"a\xc2\x85\xe2\x80\xa8\xe2\x80\xa9\xef\xbb\xbf", R"("a\N\L\P\uFEFF")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    const Json tree = {{c.text, c.text}};
    // No must_quote is given, so the quotes come from Emit's own rules.
    const std::string text = Emit(tree);
    EXPECT_EQ(text, c.written + ": " + c.written + "\n");
    auto document = Parse(text);
    ASSERT_TRUE(document.has_value()) << document.error().message();
    auto back = ToJson(*document->root);
    ASSERT_TRUE(back.has_value()) << back.error().message();
    EXPECT_EQ(back->dump(), nlohmann::json(tree).dump());
  }
}

// FF can never occur in UTF-8 and C3 lacks its second byte; each becomes EF BF BD, which stands
// plain.
TEST(YamlEmit, InvalidUtf8BecomesTheReplacementCharacter) {
  EXPECT_EQ(Emit(Json::array({"a\xff", "\xc3"})), "- a\xef\xbf\xbd\n- \xef\xbf\xbd\n");
}

}  // namespace
}  // namespace orx::yaml
