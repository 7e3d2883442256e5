/*
 * Runs one table of names through both the label and the subdomain check, with the expected answer
 * for each, including the length limits and bytes outside the allowed set.
 */
#include "platform/net/dns_name.h"

#include <gtest/gtest.h>

#include <string>

namespace orx::net {
namespace {

TEST(DnsName, LabelsAndSubdomainsFollowTheLowerCaseRules) {
  struct Case {
    std::string name;
    // The two answers differ just for names with dots. The longest accepted one has 63 + 63 + 63 +
    // 61 letters and 3 dots, which makes 253; one more letter is refused.
    bool label, subdomain;
  } cases[] = {
      {"web-1", true, true},
      {"a", true, true},
      {"0", true, true},
      {"web-1.example", false, true},
      {std::string(63, 'a'), true, true},
      {std::string(64, 'a'), false, false},
      {std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." + std::string(61, 'd'),
       false, true},  // 253 characters
      {std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." + std::string(62, 'd'),
       false, false},
      {"", false, false},
      {"Web-1", false, false},
      {"-rf", false, false},
      {"web-", false, false},
      {"a b", false, false},
      {"a..b", false, false},
      {".a", false, false},
      {"a.", false, false},
      {"a_b", false, false},
      {"$(touch pwned)", false, false},
      {"web\x1b[2J", false, false},
      {"web-1\xc2\x9b", false, false},
  };
  // The name is added to the failure text, since the rows share these two lines.
  for (const auto& c : cases) {
    EXPECT_EQ(IsDns1123Label(c.name), c.label) << c.name;
    EXPECT_EQ(IsDns1123Subdomain(c.name), c.subdomain) << c.name;
  }
}

}  // namespace
}  // namespace orx::net
