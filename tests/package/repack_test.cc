// One build packs to the same bytes every time: packed again into another directory, later, in
// another time zone and locale, and with some of the build's files older than the commit (as in
// a build directory kept from an earlier commit), the package is the one the fixture made.
#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>

#include "tests/package/only_package.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace orx::testing {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::RunOptions;
using testsupport::RunProgram;

TEST(Repack, TheSameBuildPacksToTheSameBytes) {
  const std::string first = OnlyPackageIn(ORX_PACKAGE_DIR);
  ASSERT_FALSE(first.empty());
  const std::string release = std::string(ORX_PACKAGE_DIR) + "/release";
  // The manual pages go into the package as the build left them; no build step renews them.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20);
  int aged = 0;
  for (const auto& entry : fs::recursive_directory_iterator(release + "/cmd/plugin/vm/man")) {
    if (entry.is_regular_file()) fs::last_write_time(entry.path(), old), ++aged;
  }
  ASSERT_GT(aged, 0);

  testsupport::TempDir out("orx-repack-elsewhere");
  auto again = RunProgram(RunOptions({std::string(ORX_SOURCE_DIR) + "/scripts/build-package", release, out.path()})
                              .SetEnv("TZ", "Pacific/Kiritimati")
                              .SetEnv("LC_ALL", "C")
                              .SetEnv("JOBS", "2")
                              .Timeout(std::chrono::minutes(10)));
  ASSERT_EQ(again.exit_code, 0) << again.Describe();
  const std::string second = OnlyPackageIn(out.path());
  ASSERT_EQ(fs::path(second).filename(), fs::path(first).filename());
  if (ReadFile(first) != ReadFile(second)) {
    auto a = RunProgram(RunOptions({"dpkg-deb", "-c", first}));
    auto b = RunProgram(RunOptions({"dpkg-deb", "-c", second}));
    ADD_FAILURE() << "the packages differ\nfirst:\n" << a.out << "\nagain:\n" << b.out;
  }
}

}  // namespace
}  // namespace orx::testing
