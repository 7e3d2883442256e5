// The one Debian package a build left in a directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orx::testing {

// Its path; empty (and the test failed) when there is none or more than one.
inline std::string OnlyPackageIn(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".deb") found.push_back(entry.path().string());
  }
  EXPECT_EQ(found.size(), 1u) << "packages in " << dir;
  return found.empty() ? "" : found.front();
}

}  // namespace orx::testing
