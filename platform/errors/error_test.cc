/*
 * Pins the exact texts the error helpers build, then follows a failure up through two small
 * functions that return Result and Status.
 */
#include "platform/errors/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace orx::errors {
namespace {

TEST(ErrorTest, WrapAddsContextAndKeepsTheServersStatus) {
  const Error cause("pods \"web-1\" not found", 404);
  const Error wrapped = Wrap("get machine", cause);
  EXPECT_EQ(wrapped.message(), "get machine: pods \"web-1\" not found");
  EXPECT_EQ(wrapped.http_status(), 404);
  // Each wrap puts its context in front, so the outermost comes first.
  EXPECT_EQ(Wrap("outer", wrapped).message(), "outer: get machine: pods \"web-1\" not found");
}

TEST(ErrorTest, JoinListsEveryFaultOnce) {
  EXPECT_EQ(Join({Error("a"), Error("b"), Error("c")}).message(), "a; b; c");
  EXPECT_EQ(Join({Error("only")}).message(), "only");
}

TEST(ErrorTest, FromErrnoNamesTheSystemsCause) {
  // The text after the colon is the system's own for that errno.
  EXPECT_EQ(FromErrno("open /x", ENOENT).message(), "open /x: No such file or directory");
  EXPECT_EQ(FromErrno("write", EPIPE).message(), "write: Broken pipe");
}

Result<int> Half(int n) {
  if (n % 2 != 0) return Fail("odd: " + std::to_string(n));
  return n / 2;
}

// Passes the first failure up unchanged and wraps the second, so the message tells which step
// failed. 12 gives 6, then 3, and succeeds; 7 fails at once; 6 gives 3, which fails in the second
// step.
Status HalveTwice(int n) {
  auto half = Half(n);
  if (!half) return Fail(half.error());
  auto quarter = Half(*half);
  if (!quarter) return Fail(Wrap("second half", quarter.error()));
  return {};
}

TEST(ErrorTest, AFailurePassesUpAsTheSameError) {
  ASSERT_TRUE(Half(12).has_value());
  EXPECT_EQ(*Half(12), 6);
  EXPECT_TRUE(HalveTwice(12).has_value());

  const Status odd = HalveTwice(7);
  ASSERT_FALSE(odd.has_value());
  EXPECT_EQ(odd.error().message(), "odd: 7");

  const Status odd_half = HalveTwice(6);
  ASSERT_FALSE(odd_half.has_value());
  EXPECT_EQ(odd_half.error().message(), "second half: odd: 3");
}

}  // namespace
}  // namespace orx::errors
