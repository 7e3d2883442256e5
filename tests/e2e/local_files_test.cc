// Files on the user's machine that are not what they should be: a FIFO in the discovery cache, a
// file size limit, a client configuration that cannot be read. None of them stalls or kills the
// run, and the hint names the real cause.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/e2e/e2e_helpers.h"
#include "tests/support/temp_dir.h"

namespace orx::e2e {
namespace {

using namespace std::chrono_literals;
using ::testing::EndsWith;
using ::testing::HasSubstr;

// Lists the regular files at any depth below dir, in no fixed order. An error ends the walk
// instead of throwing, so a directory that does not exist gives an empty list.
std::vector<std::string> RegularFilesUnder(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  // The increment with ec is why this is not a range-based for, whose ++ would throw on an error.
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file()) files.push_back(it->path().string());
  }
  return files;
}

TEST(LocalFiles, AFifoInTheDiscoveryCacheIsSkippedNotWaitedOn) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  const std::string host_dir = cluster.cache_dir() + "/discovery/127.0.0.1_" + std::to_string(cluster.port());
  std::filesystem::create_directories(host_dir);
  const std::string groups = host_dir + "/servergroups.json";
  // Opening a FIFO to read blocks until some process opens it to write, and here none does. A
  // plain open of this cache entry would therefore hang until the 30s timeout.
  ASSERT_EQ(::mkfifo(groups.c_str(), 0600), 0);

  auto run = RunProgram(RunOptions({BinPath("vm"), "web-console", "web-1"}).Env(cluster.ClientEnv()).Timeout(30s));
  ASSERT_FALSE(run.timed_out) << run.Describe();
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_THAT(run.out, HasSubstr("WebConsole URL: https://"));
  // The answer from the server took the FIFO's place.
  struct stat st {};
  // stat does not open the file, so it cannot block even if the FIFO is still there. The check
  // also shows that host_dir is the directory the program uses: with another one the FIFO would
  // have stayed.
  ASSERT_EQ(::stat(groups.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(LocalFiles, AFileSizeLimitSkipsTheCacheAndLeavesNoTemporaryFile) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  // The shell sets the limit on itself and exec keeps it for vm: "$0" is the path of vm, "$@" its
  // arguments. With a limit of 0 even the first byte written to a regular file is too much.
  auto run = RunProgram(
      RunOptions({"/bin/sh", "-c", "ulimit -f 0 && exec \"$0\" \"$@\"", BinPath("vm"), "web-console", "web-1"})
          .Env(cluster.ClientEnv()));
  // Writing past the limit raises SIGXFSZ, which by default kills the process.
  EXPECT_EQ(run.signal, 0) << run.Describe();
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_THAT(run.out, HasSubstr("WebConsole URL: https://"));
  // A file of zero length would be listed too, so one created before its first write failed must
  // be gone as well.
  EXPECT_THAT(RegularFilesUnder(cluster.cache_dir()), ::testing::IsEmpty());
}

// A run killed between writing a cache file and renaming it leaves a temporary behind; the next
// run that writes there clears it once it is an hour old, and leaves a younger one to its writer.
TEST(LocalFiles, StaleTemporariesInTheCacheAreRemovedByTheNextWriter) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  const std::string host_dir = cluster.cache_dir() + "/discovery/127.0.0.1_" + std::to_string(cluster.port());
  // The leftovers are named like the cache file plus a dot and six characters. They lie in two
  // directories, as each cache file has its temporaries beside it.
  const std::string stale = host_dir + "/vm.orx.dev/v1alpha2/serverresources.json.Ab12Cd";
  const std::string young = host_dir + "/vm.orx.dev/v1alpha2/serverresources.json.Ef34Gh";
  const std::string stale_groups = host_dir + "/servergroups.json.Ij56Kl";
  for (const auto& path : {stale, young, stale_groups}) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(testsupport::WriteFile(path, "{\"kind\":"));
  }
  // This has to come after the writing, which sets the time to now. Two hours is past the one-hour
  // age; young keeps its fresh time.
  for (const auto& path : {stale, stale_groups}) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - 2h);
  }
  auto run = RunProgram(RunOptions({BinPath("vm"), "web-console", "web-1"}).Env(cluster.ClientEnv()).Timeout(30s));
  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_FALSE(std::filesystem::exists(stale_groups));
  EXPECT_TRUE(std::filesystem::exists(young));
  // Shows that the run did write in the directory of young, so young was passed over there and not
  // merely never met.
  EXPECT_TRUE(std::filesystem::exists(host_dir + "/vm.orx.dev/v1alpha2/serverresources.json"));
}

TEST(LocalFiles, AnUnreadableClientConfigurationIsNamedWithItsReadError) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  testsupport::TempDir dir("unreadable-config");
  // The link's target is relative to its own directory, so it points at itself and opening it
  // fails with ELOOP. Unlike a file without read permission, this fails for root too.
  ASSERT_EQ(::symlink("loop", dir.Join("loop").c_str()), 0);
  ASSERT_TRUE(testsupport::WriteFile(dir.Join("file"), "contexts: []\n"));
  struct Case {
    std::string path;
    // The operation is part of the message: a directory can be opened for reading and fails only
    // at the read, while the other two paths fail at the open.
    std::string error;
  } cases[] = {
      {dir.Join("loop"), "open " + dir.Join("loop") + ": Too many levels of symbolic links"},
      {dir.path(), "read " + dir.path() + ": Is a directory"},
      {dir.Join("file/x"), "open " + dir.Join("file/x") + ": Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto run = RunProgram(
        RunOptions({BinPath("vm"), "web-console", "web-1"}).Env(cluster.ClientEnv()).SetEnv("ORX_CONFIG", c.path));
    EXPECT_EQ(run.exit_code, 1) << run.Describe();
    EXPECT_THAT(run.err, EndsWith("\nError: failed to get active context\n[i] Exactly one active \"kubernetes\" or "
                                  "\"brevant\" context is needed in the client configuration file " +
                                  c.path + " (from ORX_CONFIG); found 0, as the file cannot be read: " + c.error +
                                  "; kubectl vm needs no such file\n[i] Run 'orx vm --help' for usage\n"));
  }
}

}  // namespace
}  // namespace orx::e2e
