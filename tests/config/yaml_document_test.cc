// The bounded YAML reader: hostile input ends in an error value, never a crash or a stall.
#include <gtest/gtest.h>

#include "runtime/config/yaml_document.h"

namespace orx::config {
namespace {

// An empty result means that the text parsed, which lets a test expect success by comparing with
// "".
std::string errorOf(std::string_view text) {
  auto document = ParseYamlDocument(text);
  return document ? "" : document.error().message();
}

TEST(YamlDocument, BuildsTheTreeWithPositionsAndTags) {
  auto document = ParseYamlDocument("a: 1\nb:\n  - 'x'\n  - ~\n  - !!str 2\n");
  ASSERT_TRUE(document.has_value()) << document.error().message();
  const YamlNode& root = *document->root;
  ASSERT_EQ(root.kind, YamlNode::Kind::kMapping);
  // A mapping keeps keys and values alternately in one list: two pairs give four children, with
  // the values at the odd indexes 1 and 3.
  ASSERT_EQ(root.children.size(), 4u);
  EXPECT_EQ(root.children[1]->value, "1");
  const YamlNode& list = *root.children[3];
  ASSERT_EQ(list.kind, YamlNode::Kind::kSequence);
  // Positions count from 1. The sequence starts at its first dash, on the third line after two
  // spaces, hence column 3.
  EXPECT_EQ(list.line, 3);
  EXPECT_EQ(list.column, 3);
  // A quoted scalar carries the tag "!", which tells the text 'x' from a plain one whose type is
  // still open. The shorthand !!str is stored in its full form.
  EXPECT_EQ(list.children[0]->tag, "!");
  EXPECT_EQ(list.children[1]->kind, YamlNode::Kind::kNull);
  EXPECT_EQ(list.children[2]->tag, "tag:yaml.org,2002:str");
}

// Such text is a success with a null root, so a caller has to check the root before using it.
TEST(YamlDocument, TextWithoutADocumentHasNoRoot) {
  for (const char* text : {"", "# a comment\n", "\n  \n"}) {
    auto document = ParseYamlDocument(text);
    ASSERT_TRUE(document.has_value()) << text;
    EXPECT_EQ(document->root, nullptr) << text;
  }
}

TEST(YamlDocument, AnAliasSharesItsTarget) {
  auto document = ParseYamlDocument("a: &x {k: v}\nb: *x\n");
  ASSERT_TRUE(document.has_value());
  // Compares pointers: the alias adds no copy, and both values are one node.
  EXPECT_EQ(document->root->children[1], document->root->children[3]);
  // One for the mapping, two for its keys, and three for {k: v} at each of its two places. The
  // shared node is counted twice though stored once, giving 9.
  EXPECT_EQ(document->root->expanded_size, 1u + 2u + 3u + 3u);
}

TEST(YamlDocument, RejectsNestingBeyondTheLimit) {
  std::string ok_flow = std::string(kMaxYamlDepth, '[') + std::string(kMaxYamlDepth, ']');
  EXPECT_EQ(errorOf(ok_flow), "");
  // These brackets are never closed, so the depth error has to come before the one for a missing
  // end. Unbounded recursion at this depth could exhaust the stack.
  std::string deep_flow(200'000, '[');
  EXPECT_NE(errorOf(deep_flow).find("the document nests deeper than 256 levels"), std::string::npos);
  std::string deep_block;
  for (int i = 0; i < 300; ++i) deep_block += std::string(static_cast<std::size_t>(i), ' ') + "k:\n";
  EXPECT_EQ(errorOf(deep_block), "line 257, column 257: the document nests deeper than 256 levels");
  // An alias may not lift a deep subtree deeper still.
  std::string deep_anchor = "a: &x " + std::string(200, '[') + std::string(200, ']') + "\nb: " +
                            std::string(100, '[') + "*x" + std::string(100, ']') + "\n";
  // Where it is defined, the anchored value reaches level 201: the mapping plus 200 sequences.
  // Through the alias it lies under the mapping and 100 sequences, so it would reach 301.
  EXPECT_NE(errorOf(deep_anchor).find("nests deeper than 256 levels"), std::string::npos);
}

// Each line refers ten times to the one before, so the expanded sizes run 11, 111, 1111 and so on,
// and a5 alone exceeds a million nodes. The text itself stays below a kilobyte, so only a count
// that includes aliases can catch it.
TEST(YamlDocument, RejectsAliasExpansionBeyondTheNodeLimit) {
  std::string bomb = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i < 10; ++i) {
    bomb += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [";
    for (int k = 0; k < 10; ++k) bomb += (k ? ", *a" : "*a") + std::to_string(i - 1);
    bomb += "]\n";
  }
  EXPECT_NE(errorOf(bomb).find("the document holds more than 300000 nodes, aliases expanded"), std::string::npos)
      << errorOf(bomb);
}

TEST(YamlDocument, RejectsBadText) {
  struct Case {
    std::string text, want;
  };
  // The row with the null byte gives its length, 7, because a string built from the literal alone
  // would end at that byte. In the UTF-8 row 0xC3 announces a second byte that 0x28 cannot be, and
  // the error points at the first of the two.
  const Case cases[] = {
      {"a: &x [*x]\n", "line 1, column 8: an alias refers to a node that contains it"},
      {"a: *nowhere\n", "line 1, column 4: the referenced anchor is not defined"},
      {"a: [1, 2\n", "end of sequence flow not found"},
      {"a: b\n c: d\n   - e", "line 2, column"},
      {std::string("k: v\n\0\n", 7), "line 2, column 1: the text holds the control character U+0000"},
      {"ok: \xc3\x28\n", "line 1, column 5: the text holds a byte that is not UTF-8 (0xC3)"},
      {"\xef\xbb\xbfok: yes\n", ""},  // a byte order mark is fine
  };
  for (const auto& c : cases) {
    std::string got = errorOf(c.text);
    if (c.want.empty()) {
      EXPECT_EQ(got, "") << c.text;
    } else {
      EXPECT_NE(got.find(c.want), std::string::npos) << "got: " << got;
    }
  }
}

TEST(YamlDocument, RejectsTextBeyondTheSizeLimit) {
  // The prefix takes three bytes, so the text exceeds the limit by exactly three.
  std::string big = "a: " + std::string(kMaxYamlBytes, 'x');
  EXPECT_EQ(errorOf(big), "the text is " + std::to_string(big.size()) + " bytes long, more than the limit of " +
                             std::to_string(kMaxYamlBytes) + " bytes");
}

TEST(YamlDocument, ArbitraryBytesNeverCrash) {
  // A fixed pseudo-random sequence, so that a failure is reproducible.
  std::uint32_t state = 12345;
  // The unsigned arithmetic wraps at 32 bits, which is well defined and gives the same sequence on
  // every platform.
  auto next = [&] { return state = state * 1103515245u + 12345u; };
  // Mostly YAML indicators, to reach many parser states, plus a control character and the two
  // bytes of one UTF-8 letter, which are drawn separately and so often form invalid text.
  const std::string alphabet = "[]{}:-?&*!|>'\"#%@` \n\tab01,.~\x01\xc3\xa9";
  for (int round = 0; round < 300; ++round) {
    std::string text;
    std::size_t length = next() % 200;
    // The shift drops the lowest bits, which repeat after very few steps in a generator of this
    // kind.
    for (std::size_t i = 0; i < length; ++i) text += alphabet[(next() >> 8) % alphabet.size()];
    auto document = ParseYamlDocument(text);
    // Either outcome is accepted; a refusal only has to carry a message.
    if (!document) {
      EXPECT_FALSE(document.error().message().empty()) << text;
    }
  }
}

}  // namespace
}  // namespace orx::config
