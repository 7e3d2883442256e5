// The bounded YAML reader: hostile input ends in an error value, never a crash or a stall.
#include "platform/yaml/parse.h"

#include <gtest/gtest.h>

#include "platform/yaml/json.h"

namespace orx::yaml {
namespace {

// An empty result means the text was accepted, so comparing with "" is how the tests below assert
// success.
std::string ErrorOf(std::string_view text) {
  auto document = Parse(text);
  return document ? "" : document.error().message();
}

TEST(YamlDocument, BuildsTheTreeWithPositionsAndTags) {
  auto document = Parse("a: 1\nb:\n  - 'x'\n  - ~\n  - !!str 2\n");
  ASSERT_TRUE(document.has_value()) << document.error().message();
  const Node& root = *document->root;
  ASSERT_EQ(root.kind, Node::Kind::kMapping);
  // A mapping keeps its keys and values in one flat list, key then value, so two pairs make four
  // children: children[1] is the value of "a" and children[3] the value of "b".
  ASSERT_EQ(root.children.size(), 4u);
  EXPECT_EQ(root.children[1]->value, "1");
  const Node& list = *root.children[3];
  ASSERT_EQ(list.kind, Node::Kind::kSequence);
  // Positions count from 1. The list begins at its first dash, behind two blanks on the third
  // line.
  EXPECT_EQ(list.line, 3);
  EXPECT_EQ(list.column, 3);
  // The quoted 'x' carries the tag "!", which marks it as text. Without it, a quoted '1' could not
  // be told from a plain 1 when scalars are resolved.
  EXPECT_EQ(list.children[0]->tag, "!");
  EXPECT_EQ(list.children[1]->kind, Node::Kind::kNull);
  EXPECT_EQ(list.children[2]->tag, "tag:yaml.org,2002:str");
}

TEST(YamlDocument, TextWithoutADocumentHasNoRoot) {
  for (const char* text : {"", "# a comment\n", "\n  \n"}) {
    auto document = Parse(text);
    // No document is a success with a null root, not an error, so callers must test the root
    // before they follow it.
    ASSERT_TRUE(document.has_value()) << text;
    EXPECT_EQ(document->root, nullptr) << text;
  }
}

TEST(YamlDocument, AnAliasSharesItsTarget) {
  auto document = Parse("a: &x {k: v}\nb: *x\n");
  ASSERT_TRUE(document.has_value());
  // The pointers themselves are compared: the alias adds a second reference to the node, not a
  // copy of its subtree.
  EXPECT_EQ(document->root->children[1], document->root->children[3]);
  // One for the root, two for the keys "a" and "b", and three for {k: v} (the mapping, its key,
  // its value), counted once at the anchor and once more at the alias: 9.
  EXPECT_EQ(document->root->expanded_size, 1u + 2u + 3u + 3u);
}

TEST(YamlDocument, RejectsNestingBeyondTheLimit) {
  // Exactly 256 nested sequences still pass, so the limit is inclusive.
  std::string ok_flow = std::string(Limits{}.max_depth, '[') + std::string(Limits{}.max_depth, ']');
  EXPECT_EQ(ErrorOf(ok_flow), "");
  // These brackets are never closed, yet the error expected is the one about depth: the reader has
  // to stop at the limit rather than run to the end of the text.
  std::string deep_flow(200'000, '[');
  EXPECT_NE(ErrorOf(deep_flow).find("the document nests deeper than 256 levels"), std::string::npos);
  std::string deep_block;
  for (int i = 0; i < 300; ++i) deep_block += std::string(static_cast<std::size_t>(i), ' ') + "k:\n";
  EXPECT_EQ(ErrorOf(deep_block), "line 257, column 257: the document nests deeper than 256 levels");
  // An alias may not lift a deep subtree deeper still.
  std::string deep_anchor = "a: &x " + std::string(200, '[') + std::string(200, ']') + "\nb: " + std::string(100, '[') +
                            "*x" + std::string(100, ']') + "\n";
  // As written, nothing nests deeper than 201 levels (the root and 200 sequences). Through the
  // alias, "b" reaches 1 + 100 + 200 = 301, so the depth of the target has to be added at the
  // place of the alias.
  EXPECT_NE(ErrorOf(deep_anchor).find("nests deeper than 256 levels"), std::string::npos);
}

TEST(YamlDocument, RejectsAliasExpansionBeyondTheNodeLimit) {
  std::string bomb = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i < 10; ++i) {
    bomb += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [";
    // For i = 1 this writes "a1: &a1 [*a0, *a0, ...]". With a0 at 11 nodes, each further level
    // holds 1 + 10 times the one before: 111, 1,111, 11,111, 111,111, then 1,111,111, so a5 passes
    // the limit though the text is only ten short lines.
    for (int k = 0; k < 10; ++k) bomb += (k ? ", *a" : "*a") + std::to_string(i - 1);
    bomb += "]\n";
  }
  EXPECT_NE(ErrorOf(bomb).find("the document holds more than 300000 nodes, aliases expanded"), std::string::npos)
      << ErrorOf(bomb);
}

TEST(YamlDocument, RejectsBadText) {
  struct Case {
    std::string text, want;
  };
  // The text with the NUL needs its explicit length of 7, as a plain literal would end at the NUL.
  // In the UTF-8 case, 0xC3 announces a second byte that 0x28 cannot be, and the error points at
  // the first of the two.
  const Case cases[] = {
      {"a: &x [*x]\n", "line 1, column 8: an alias refers to a node that contains it"},
      {"a: *nowhere\n", "line 1, column 4: the referenced anchor is not defined"},
      {"a: [1, 2\n", "line 2, column 1: flow sequence without a closing bracket"},
      {"a: b\n c: d\n   - e", "line 1, column 4: invalid multiline plain key"},
      {std::string("k: v\n\0\n", 7), "line 2, column 1: the text holds the control character U+0000"},
      {"ok: \xc3\x28\n", "line 1, column 5: the text holds a byte that is not UTF-8 (0xC3)"},
      {"\xef\xbb\xbfok: yes\n", ""},  // a byte order mark is fine
  };
  for (const auto& c : cases) {
    std::string got = ErrorOf(c.text);
    // Needs its own branch because find("") succeeds on any message, which would let a rejected
    // text pass as accepted.
    if (c.want.empty()) {
      EXPECT_EQ(got, "") << c.text;
    } else {
      EXPECT_NE(got.find(c.want), std::string::npos) << "got: " << got;
    }
  }
}

// The tree as JSON, or the error's text.
std::string JsonOf(std::string_view text) {
  auto document = Parse(text);
  if (!document) return "error: " + document.error().message();
  // Kept apart from the JSON "null", which a document holding only a null would give.
  if (!document->root) return "no document";
  auto json = ToJson(*document->root);
  return json ? json->dump() : "error: " + json.error().message();
}

TEST(YamlDocument, MergeKeysBringInTheKeysTheMappingLacks) {
  // The expected objects have their keys in sorted order, not in document order (x, y, m comes out
  // as m, x, y), so these cases check which keys and values survive but not the order of the
  // children. Errors about a value point at that value; the one about a repeated merge key points
  // at the second "<<".
  const struct {
    std::string text, want;
  } cases[] = {
      {"base: &b {a: 1, b: 2}\nm: {<<: *b, b: 3}\n", R"({"base":{"a":1,"b":2},"m":{"a":1,"b":3}})"},
      // The mapping's own keys win wherever they stand; of several merged mappings the first wins.
      {"x: &x {a: 1}\ny: &y {a: 2, c: 2}\nm:\n  a: 0\n  <<: [*x, *y]\n",
       R"({"m":{"a":0,"c":2},"x":{"a":1},"y":{"a":2,"c":2}})"},
      {"m: {<<: {k: v}}\n", R"({"m":{"k":"v"}})"},
      {"m: {!!merge <<: {k: v}}\n", R"({"m":{"k":"v"}})"},
      // A quoted key is an ordinary key.
      {"m: {'<<': {k: v}}\n", R"({"m":{"<<":{"k":"v"}}})"},
      {"a: &a {k: 1}\nb: &b {<<: *a, l: 2}\nc: {<<: *b}\n", R"({"a":{"k":1},"b":{"k":1,"l":2},"c":{"k":1,"l":2}})"},
      {"m: {<<: 1}\n", "error: line 1, column 9: a merge key takes a mapping or a sequence of mappings"},
      {"m: {<<: [{a: 1}, x]}\n", "error: line 1, column 18: a merge key takes a mapping or a sequence of mappings"},
      {"m: {<<: {a: 1}, <<: {b: 1}}\n", "error: line 1, column 17: the merge key << is repeated"},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonOf(c.text), c.want) << c.text;
}

TEST(YamlDocument, ErrorsNameThePlaceNotTheText) {
  // Each text breaks before a secret; no error may show it.
  const std::string secret = "\ntoken: s3cr3t-value\n";
  // A wanted text that ends in ": " fixes only the position and leaves the wording of the reason
  // open.
  const struct {
    std::string text, want;
  } cases[] = {
      {"apiVersion: '" + secret, "line 1, column 13: "},
      {"current-context: \"" + secret, "line 1, column 18: "},
      {"a:\n  b: c\n  brevant" + secret, "line 3, column 3: "},
      {"a: [x, " + secret, "line 2, column 1: "},
      {"a: *nowhere" + secret, "line 1, column 4: the referenced anchor is not defined"},
      {"a: \"y\\q s3cr3t\"" + secret, "line 1, column 6: "},
  };
  for (const auto& c : cases) {
    std::string got = ErrorOf(c.text);
    // The position has to open the message, so a match further in does not count.
    EXPECT_TRUE(got.starts_with(c.want)) << c.text << "\n  got: " << got;
    EXPECT_EQ(got.find("s3cr3t"), std::string::npos) << got;
  }
}

TEST(YamlDocument, RejectsTextBeyondTheSizeLimit) {
  // The three bytes of "a: " take the text just past the limit: 4,194,307 bytes against 4,194,304.
  std::string big = "a: " + std::string(Limits{}.max_bytes, 'x');
  EXPECT_EQ(ErrorOf(big), "the text is " + std::to_string(big.size()) + " bytes long, more than the limit of " +
                              std::to_string(Limits{}.max_bytes) + " bytes");
}

TEST(YamlDocument, ArbitraryBytesNeverCrash) {
  // A fixed pseudo-random sequence, so that a failure is reproducible.
  std::uint32_t state = 12345;
  // Unsigned 32-bit arithmetic wraps by definition, so the sequence is the same on every platform.
  auto next = [&] { return state = state * 1103515245u + 12345u; };
  // Mostly YAML's own indicators, to get past the first character, plus a control character and
  // the two bytes of one UTF-8 letter, which are drawn singly and so often stand broken.
  const std::string alphabet = "[]{}:-?&*!|>'\"#%@` \n\tab01,.~\x01\xc3\xa9";
  for (int round = 0; round < 300; ++round) {
    std::string text;
    std::size_t length = next() % 200;
    // The low bits of such a generator repeat after short periods, so they are shifted out before
    // the choice.
    for (std::size_t i = 0; i < length; ++i) text += alphabet[(next() >> 8) % alphabet.size()];
    auto document = Parse(text);
    // Either outcome is fine; a refusal only has to come with a message.
    if (!document) {
      EXPECT_FALSE(document.error().message().empty()) << text;
    }
  }
}

}  // namespace
}  // namespace orx::yaml
