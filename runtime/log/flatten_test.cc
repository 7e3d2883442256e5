/*
 * Pins the exact text that flatten produces and the text forms of Value that its warnings embed.
 * Two table-driven tests run flatten over lists of items, one expecting finished lines and the
 * other expecting errors. A third test checks Text directly, since the error messages are built
 * from it and not from the JSON form.
 */
#include "runtime/log/flatten.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orx::log {
namespace {

// In the first table want is the whole line with its line feed; in the second it is the error
// message, which has none.
struct FlattenCase {
  const char* name;
  std::string prefix;
  KeyValues items;
  std::string want;
};

TEST(FlattenTest, LinesFromItems) {
  // The same error appears in two roles: under "error" its message joins the line bare, while
  // under another key such as "cause" it is a quoted JSON string.
  const errors::Error boom("boom");
  const FlattenCase cases[] = {
      {"message only", "", {"msg", "[i] Ready"}, "[i] Ready\n"},
      {"named with values", "vm", {"count", 3, "ok", true, "msg", "[i] Ready"}, "[vm] [i] Ready count=3 ok=true\n"},
      {"error after message", "", {"msg", "[x] Ready", "error", boom}, "[x] Ready: boom\n"},
      {"error without message", "", {"msg", "", "error", boom}, "boom\n"},
      {"empty message", "", {"msg", ""}, "\n"},
      {"no line feed doubled", "", {"msg", "done\n"}, "done\n"},
      {"text value in JSON with escapes",
       "",
       {"msg", "m", "s", "a<b>&\"c\"\n"},
       "m s=\"a\\u003cb\\u003e\\u0026\\\"c\\\"\\n\"\n"},
      {"repeated key keeps first place, shows last value", "", {"a", 1, "b", 2, "a", 3, "msg", "m"}, "m a=3 b=2\n"},
      {"last msg wins", "", {"msg", "first", "x", 1, "msg", "second"}, "second x=1\n"},
      {"null, floats, negative and unsigned",
       "",
       {"msg", "m", "n", nullptr, "f", 2.5, "i", -7, "u", 18446744073709551615u},
       "m n=null f=2.5 i=-7 u=18446744073709551615\n"},
      {"error as a plain value is its message", "", {"msg", "m", "cause", boom}, "m cause=\"boom\"\n"},
      {"JSON object keeps its member order",
       "",
       {"msg", "m", "obj", nlohmann::ordered_json{{"z", 1}, {"a", "<"}}},
       "m obj={\"z\":1,\"a\":\"\\u003c\"}\n"},
      {"map sorts its keys, later duplicate wins",
       "",
       {"msg", "m", "map", Value::Map{{"b", 1}, {"a", 2}, {"b", 3}}},
       "m map={\"a\":2,\"b\":3}\n"},
      {"list", "", {"msg", "m", "list", Value::List{1, "x", false}}, "m list=[1,\"x\",false]\n"},
  };
  for (const auto& c : cases) {
    auto got = flatten(c.prefix, c.items);
    // ASSERT ends the test here because the next line dereferences the result; a mere text
    // mismatch lets the remaining cases run.
    ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error().message();
    EXPECT_EQ(*got, c.want) << c.name;
  }
}

TEST(FlattenTest, MalformedItemsGiveTheWarningText) {
  // JSON has no form for these numbers. The message shows the whole value first and then the
  // number that failed, so a list of 1 and -inf gives "[1 -Inf]" followed by "-Inf".
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Several cases also fix the order of checks: an odd count is refused before any key is read, a
  // bad first key is reported although a valid msg follows, and of two failing values only the
  // first is named. A null under "error" is refused too, not taken as no error.
  const FlattenCase cases[] = {
      {"odd count", "", {"a", 1, "b"}, "log entry cannot have odd number off KeyAndValues"},
      {"number key", "", {3, "x", "msg", "m"}, "WARNING: key is not a string: 3"},
      {"list key", "", {Value::List{1, "a"}, "x"}, "WARNING: key is not a string: [1 a]"},
      {"msg not text", "", {"msg", 42}, "WARNING: the msg value is not of type string: 42"},
      {"error not an error", "", {"error", "boom", "msg", "m"}, "WARNING: the error value is not of type error: boom"},
      {"error absent", "", {"error", nullptr}, "WARNING: the error value is not of type error: null"},
      {"NaN", "", {"msg", "m", "ratio", nan}, "Failed to marshal NaN: json: unsupported value: NaN"},
      {"infinity inside a list",
       "",
       {"msg", "m", "l", Value::List{1, -inf}},
       "Failed to marshal [1 -Inf]: json: unsupported value: -Inf"},
      {"infinity inside JSON",
       "",
       {"msg", "m", "j", nlohmann::ordered_json{{"x", inf}}},
       "Failed to marshal {\"x\":null}: json: unsupported value: +Inf"},
      {"first failing key stops",
       "",
       {"msg", "m", "a", nan, "b", Value::List{inf}},
       "Failed to marshal NaN: json: unsupported value: NaN"},
  };
  for (const auto& c : cases) {
    auto got = flatten(c.prefix, c.items);
    // Success is the failure here, so the line that came out is printed to show what was accepted.
    ASSERT_FALSE(got.has_value()) << c.name << " gave " << *got;
    EXPECT_EQ(got.error().message(), c.want) << c.name;
  }
}

TEST(ValueTest, TextForms) {
  EXPECT_EQ(Value("t").Text(), "t");
  // A char is text, not its numeric code.
  EXPECT_EQ(Value('c').Text(), "c");
  EXPECT_EQ(Value(-12).Text(), "-12");
  EXPECT_EQ(Value(0.1).Text(), "0.1");
  EXPECT_EQ(Value(1e21).Text(), "1e+21");
  EXPECT_EQ(Value(std::numeric_limits<double>::infinity()).Text(), "+Inf");
  EXPECT_EQ(Value(true).Text(), "true");
  EXPECT_EQ(Value().Text(), "null");
  EXPECT_EQ(Value(errors::Error("e")).Text(), "e");
  // Text leaves strings unquoted and separates items with spaces, where JSON would give quotes and
  // commas; map keys are still sorted.
  EXPECT_EQ(Value(Value::Map{{"b", "x"}, {"a", Value::List{1, 2}}}).Text(), "{a:[1 2] b:x}");
  // A JSON value keeps JSON syntax and escapes even as text. nlohmann::json sorts its keys, so "a"
  // comes before "b" here, unlike the ordered_json used in the tables above.
  EXPECT_EQ(Value(nlohmann::json{{"b", 1}, {"a", "<"}}).Text(), "{\"a\":\"\\u003c\",\"b\":1}");
}

}  // namespace
}  // namespace orx::log
