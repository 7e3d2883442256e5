/*
 * Checks both directions against fixed pairs, then against each other over all byte values, and
 * last feeds the decoder malformed texts.
 */
#include "platform/crypto/base64.h"

#include <gtest/gtest.h>

namespace orx::crypto {
namespace {

TEST(Base64Test, KnownVectorsRoundTrip) {
  // Lengths 0 to 6 cover every tail twice or more; the last pair uses high bytes and produces both
  // "+" and "/".
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff\xbf", "+/+/"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(Base64Encode(plain), encoded);
    auto decoded = Base64Decode(encoded);
    ASSERT_TRUE(decoded.has_value()) << encoded << ": " << decoded.error().message();
    EXPECT_EQ(*decoded, plain);
  }
}

TEST(Base64Test, EveryByteValueSurvives) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // Lengths 256, 255 and 254 leave 1, 0 and 2 bytes after the full groups, so each kind of ending
  // is tried.
  for (std::size_t len : {all.size(), all.size() - 1, all.size() - 2}) {
    std::string bytes = all.substr(0, len);
    auto decoded = Base64Decode(Base64Encode(bytes));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, bytes);
  }
}

TEST(Base64Test, RejectsAnythingButCanonicalPaddedStandardText) {
  // Entries whose length is not a multiple of four stop at the length check. Those of four or
  // eight characters get past it and test the alphabet, padding and unused-bit rules.
  const char* cases[] = {
      "Zg=",    // length not a multiple of four
      "Zg",     // missing padding
      "Zm8\n",  // line break
      "Zm9v\r\nZm9v",
      "Zm 8",  // blank
      "Zm9-",  // URL alphabet
      "Zm9_",
      "Z===",  // three padding characters
      "====",
      "Zg=a",      // padding in the middle
      "Zg==Zm9v",  // data after padding
      "Zh==",      // unused bits set
      "Zm9=",         "Zm9v\xc3\xa4",
  };
  for (const char* text : cases) {
    auto decoded = Base64Decode(text);
    EXPECT_FALSE(decoded.has_value()) << "accepted " << text;
    if (!decoded) {
      // Only the shared start of the messages is compared, so it does not matter which check
      // refused the text.
      EXPECT_NE(decoded.error().message().find("illegal base64 data"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace orx::crypto
