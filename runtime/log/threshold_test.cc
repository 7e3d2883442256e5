/*
 * Runs ParseLogThreshold over a table of accepted, clamped and rejected texts, with nullopt
 * standing for a rejection.
 */
#include "runtime/log/threshold.h"

#include <gtest/gtest.h>

#include <limits>

namespace orx::log {
namespace {

// The two oversized numbers fail on different checks: 4294967296 has ten digits and exceeds the
// range, 99999999999 has eleven and exceeds the length.
TEST(ThresholdTest, ParsesUnsignedDecimalsOnly) {
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  const struct {
    const char* text;
    std::optional<std::int32_t> want;
  } cases[] = {
      {"5", 5},
      {"0", 0},
      {"007", 7},
      {"2147483647", kMax},
      {"2147483648", kMax},  // above the signed range: clamped, still "show everything"
      {"4294967295", kMax},
      {"4294967296", std::nullopt},
      {"99999999999", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"-1", std::nullopt},
      {"+5", std::nullopt},
      {"abc", std::nullopt},
      {"5x", std::nullopt},
      {"", std::nullopt},
      {"0x10", std::nullopt},
  };
  // The quotes keep the blanks in " 5" and "5 ", and the empty text, visible in a failure message.
  for (const auto& c : cases) EXPECT_EQ(ParseLogThreshold(c.text), c.want) << '"' << c.text << '"';
}

}  // namespace
}  // namespace orx::log
