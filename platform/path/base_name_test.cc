#include "platform/path/base_name.h"

#include <gtest/gtest.h>

#include <string>

namespace orx::path {
namespace {

TEST(BaseNameTest, IsWhatFollowsTheLastSlash) {
  const struct {
    std::string in, want;
  } cases[] = {
      {"kubectl-vm", "kubectl-vm"},
      {"/usr/bin/kubectl-vm", "kubectl-vm"},
      {"runtime/log/logger.cc", "logger.cc"},
      {"dir/", ""},  // no trailing-slash trimming: a program or source file name never ends in one
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(BaseName(c.in), c.want) << "BaseName(\"" << c.in << "\")";
}

}  // namespace
}  // namespace orx::path
