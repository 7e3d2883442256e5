// The simulated round trip: a lower bound on what a client waits, never an upper one, so a busy
// machine cannot make these fail.
#include <gtest/gtest.h>

#include <chrono>

#include "tools/devcluster/api_client.h"
#include "tools/devcluster/options.h"

namespace orx::devcluster::testing {
namespace {

using namespace std::chrono_literals;
using testsupport::DevCluster;
using testsupport::DevClusterOptions;

TEST(DevClusterLatencyTest, OptionTakesADuration) {
  auto o = ParseOptions({"--kubeconfig", "k", "--latency", "50ms"});
  ASSERT_TRUE(o.has_value()) << o.error().message();
  EXPECT_EQ(o->latency, 50ms);
  EXPECT_EQ(ParseOptions({"--kubeconfig", "k"})->latency, 0ms);
  EXPECT_FALSE(ParseOptions({"--kubeconfig", "k", "--latency", "soon"}).has_value());
}

TEST(DevClusterLatencyTest, NewConnectionWaitsForTheHandshakeAndTheRequest) {
  DevCluster cluster(DevClusterOptions().ExtraArgs({"--latency", "300ms"}));
  auto started = cluster.Start();
  ASSERT_TRUE(started.has_value()) << started.error().message();
  ApiClient client(cluster);
  for (const char* path : {"/version", "/apis"}) {
    auto begin = std::chrono::steady_clock::now();
    Answer answer = client.Get(path);
    auto waited = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(answer.status, 200) << path;
    EXPECT_GE(waited, 600ms) << path;
  }
}

}  // namespace
}  // namespace orx::devcluster::testing
