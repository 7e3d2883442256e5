// Discovery as users meet it, against a development cluster with a real cluster's surface, with
// and without the aggregated form: the cache shared with the real kubectl in both directions,
// and the connections a run opens.
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "platform/kube/discovery/discovery.h"
#include "tests/e2e/e2e_helpers.h"

namespace orx::e2e {
namespace {

using ::testing::HasSubstr;

// The target of a request log line, without its query.
std::string PathOf(const std::string& line) {
  auto start = line.find(' ', line.find(' ') + 1) + 1;
  return line.substr(start, line.find('?', start) - start);
}

// /api, /api/v1, /apis, /apis/GROUP and /apis/GROUP/VERSION.
bool IsDiscovery(const std::string& line) {
  std::string path = PathOf(line);
  if (path == "/api" || path == "/apis" || path == "/api/v1") return true;
  return path.starts_with("/apis/") && std::count(path.begin(), path.end(), '/') <= 3;
}

std::vector<std::string> Since(const std::vector<std::string>& lines, std::size_t before) {
  return {lines.begin() + static_cast<long>(std::min(before, lines.size())), lines.end()};
}

long Discovery(const std::vector<std::string>& lines) { return std::count_if(lines.begin(), lines.end(), IsDiscovery); }

const char* SurfaceName(bool aggregated) { return aggregated ? "aggregated" : "legacy-discovery"; }

// A cluster that serves the aggregated form, or only the classic documents.
std::unique_ptr<DevCluster> StartedCluster(bool aggregated) {
  std::vector<std::string> faults;
  if (!aggregated) faults.push_back("legacy-discovery");
  auto cluster = std::make_unique<DevCluster>(DevClusterOptions().Machines({{"web-1"}}).Faults(faults));
  auto started = cluster->Start();
  EXPECT_TRUE(started) << started.error().message();
  return started ? std::move(cluster) : nullptr;
}

class DiscoveryE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!RunProgram(RunOptions({"kubectl", "version", "--client"}).Timeout(std::chrono::seconds(30))).ok()) {
      GTEST_SKIP() << "no kubectl on PATH";
    }
  }
  static RunResult Kubectl(const DevCluster& cluster, std::vector<std::string> args) {
    args.insert(args.begin(), {"kubectl", "--kubeconfig", cluster.kubeconfig_path()});
    return RunProgram(RunOptions(std::move(args)).Env(cluster.ClientEnv()).Timeout(std::chrono::seconds(60)));
  }
  static void EmptyCache(const DevCluster& cluster) {
    std::filesystem::remove_all(cluster.cache_dir());
    std::filesystem::create_directory(cluster.cache_dir());
  }
};

TEST_F(DiscoveryE2E, TheCacheIsSharedWithKubectlBothWaysWithAndWithoutTheAggregatedForm) {
  for (bool aggregated : {true, false}) {
    SCOPED_TRACE(SurfaceName(aggregated));
    auto started = StartedCluster(aggregated);
    ASSERT_TRUE(started);
    const DevCluster& cluster = *started;

    auto cold = RunVm(cluster, {"web-console", "web-1"});
    ASSERT_EQ(cold.exit_code, 0) << cold.Describe();
    auto lines = cluster.RequestLog();
    // The aggregated form is /api and /apis; without it, every group version's list as well.
    if (aggregated) {
      EXPECT_EQ(Discovery(lines), 2) << ::testing::PrintToString(lines);
    } else {
      EXPECT_GT(Discovery(lines), 30) << ::testing::PrintToString(lines);
    }
    auto before = lines.size();
    auto got = Kubectl(cluster, {"get", "virtualmachines", "web-1"});
    ASSERT_TRUE(got.ok()) << got.Describe();
    EXPECT_THAT(got.out, HasSubstr("web-1"));
    auto after = Since(cluster.RequestLog(), before);
    EXPECT_EQ(Discovery(after), 0) << ::testing::PrintToString(after);

    EmptyCache(cluster);
    auto first = Kubectl(cluster, {"get", "virtualmachines", "web-1"});
    ASSERT_TRUE(first.ok()) << first.Describe();
    before = cluster.RequestLog().size();
    auto warm = RunVm(cluster, {"web-console", "web-1"});
    ASSERT_EQ(warm.exit_code, 0) << warm.Describe();
    after = Since(cluster.RequestLog(), before);
    EXPECT_EQ(after.size(), 3u) << ::testing::PrintToString(after);
    EXPECT_EQ(Discovery(after), 0) << ::testing::PrintToString(after);
  }
}

// A warm run needs one connection; a cold one opens at most as many as it has requests in flight.
TEST(DiscoveryConnectionsE2E, AWarmRunUsesOneConnectionAndAColdOneAFewMore) {
  for (bool aggregated : {true, false}) {
    SCOPED_TRACE(SurfaceName(aggregated));
    auto started = StartedCluster(aggregated);
    ASSERT_TRUE(started);
    const DevCluster& cluster = *started;
    auto cold = RunVm(cluster, {"web-console", "web-1"});
    ASSERT_EQ(cold.exit_code, 0) << cold.Describe();
    auto cold_connections = cluster.ConnectionLog().size();
    // The machine's request and /api and /apis go out together; then the lists, on those and more.
    EXPECT_LE(cold_connections, aggregated ? 3u : kube::discovery::kMaxListsInFlight);
    EXPECT_GE(cold_connections, 1u);

    auto requests_before = cluster.RequestLog().size();
    auto warm = RunVm(cluster, {"web-console", "web-1"});
    ASSERT_EQ(warm.exit_code, 0) << warm.Describe();
    auto connections = Since(cluster.ConnectionLog(), cold_connections);
    ASSERT_EQ(connections.size(), 1u) << ::testing::PrintToString(connections);
    auto requests = Since(cluster.RequestLog(), requests_before);
    ASSERT_EQ(requests.size(), 3u) << ::testing::PrintToString(requests);
    for (const auto& line : requests) EXPECT_EQ(line.substr(0, line.find(' ')), connections[0]) << line;
  }
}

}  // namespace
}  // namespace orx::e2e
