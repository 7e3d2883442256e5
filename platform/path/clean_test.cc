/*
 * Checks Clean against a table of inputs and exact results, then checks that cleaning an already
 * clean path changes nothing.
 */
#include "platform/path/clean.h"

#include <gtest/gtest.h>

#include <string>

namespace orx::path {
namespace {

TEST(CleanTest, GivesTheShortestEquivalentPath) {
  const struct {
    std::string in, want;
  } cases[] = {
      {"", "."},
      {".", "."},
      {"/", "/"},
      {"//a//b/", "/a/b"},
      {"a/./b/.", "a/b"},
      {"a/b/../c", "a/c"},
      {"/..", "/"},
      {"/../a", "/a"},
      {"a/..", "."},
      {"../a", "../a"},
      {"../../a/../b", "../../b"},
      {"a/../..", ".."},
      {"/a/b/c/../../d", "/a/d"},
      {"...", "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(Clean(c.in), c.want) << "Clean(\"" << c.in << "\")";
}

TEST(CleanTest, IsIdempotent) {
  // The first path climbs above its own start: a//b/../../../c becomes ../c, and the second pass
  // must keep that leading "..".
  for (const char* p : {"a//b/../../../c", "/x/./y/..", "./.././z"}) EXPECT_EQ(Clean(Clean(p)), Clean(p)) << p;
}

}  // namespace
}  // namespace orx::path
