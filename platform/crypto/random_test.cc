/*
 * Draws fifty strings from a 27-character alphabet and checks their length, characters,
 * distinctness and coverage, then tries an empty alphabet and a plain byte count.
 */
#include "platform/crypto/random.h"

#include <gtest/gtest.h>

#include <set>

namespace orx::crypto {
namespace {

TEST(RandomTest, StringsUseOnlyTheAlphabetAndDiffer) {
  constexpr std::string_view kAlphabet = "bcdfghjklmnpqrstvwxz2456789";
  std::set<std::string> seen;
  std::set<char> used;
  for (int i = 0; i < 50; ++i) {
    auto s = RandomString(16, kAlphabet);
    ASSERT_TRUE(s.has_value());
    ASSERT_EQ(s->size(), 16u);
    for (char c : *s) {
      EXPECT_NE(kAlphabet.find(c), std::string_view::npos) << c;
      used.insert(c);
    }
    seen.insert(*s);
  }
  EXPECT_EQ(seen.size(), 50u);
  // Chance could break this, but a given character stays out of 800 draws with probability
  // (26/27)^800, below 1e-13.
  EXPECT_EQ(used.size(), kAlphabet.size()) << "800 draws reach every character";
  EXPECT_FALSE(RandomString(4, "").has_value());
  EXPECT_EQ(RandomBytes(32).value().size(), 32u);
}

}  // namespace
}  // namespace orx::crypto
