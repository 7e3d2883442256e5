// The vm plugin's real command tree, in process. Its texts are checked where the user sees them
// (the help, describe, info and generate-docs outputs in tests/e2e/vm_cli_test.cc); here, what no output
// shows.
#include <gtest/gtest.h>

#include <regex>

#include "cmd/plugin/vm/cluster_connection.h"
#include "cmd/plugin/vm/root.h"
#include "platform/boundary/process.h"
#include "runtime/log/log.h"
#include "runtime/log/threshold.h"
#include "runtime/plugin/buildinfo/buildinfo.h"

namespace orx::vm {
namespace {

// Pins which descriptor fields are filled: a default that NewDescriptor starts to set for one of
// the others fails here.
TEST(VmDescriptorTest, CarriesTheBuildAndLeavesTheRestEmpty) {
  const plugin::PluginDescriptor d = NewDescriptor();
  EXPECT_EQ(d.Version, buildinfo::Version);
  EXPECT_EQ(d.BuildSHA, buildinfo::SHA);
  EXPECT_TRUE(d.Digest.empty() && d.DocURL.empty() && d.CompletionCommand.empty());
  EXPECT_TRUE(d.Aliases.empty() && d.CompletionArgs.empty() && d.CommandMap.empty());
  EXPECT_TRUE(d.DefaultFeatureFlags.empty());
  EXPECT_FALSE(d.Hidden);
  EXPECT_EQ(d.CompletionType, 0);
}

TEST(VmDescriptorTest, UserAgentNamesThePluginItsVersionAndPlatform) {
  const std::string agent = UserAgent();
  EXPECT_TRUE(agent.starts_with("vm/" + std::string(buildinfo::Version) + " (linux/")) << agent;
  // The whole string must match, so a version with a suffix, such as v1.2.3-dev, fails even though
  // the prefix check above accepts it.
  EXPECT_TRUE(std::regex_match(agent, std::regex(R"(vm/v\d+\.\d+\.\d+ \(linux/[a-z0-9_]+\))"))) << agent;
}

TEST(VmTreeTest, VerboseAboveZeroReplacesTheThreshold) {
  // A threshold taken from the environment could already enable level 4, and the default of 3
  // could not be observed.
  if (boundary::Process::Real().env.IsSet(log::kLogLevelEnv)) GTEST_SKIP() << "threshold set from outside";
  plugin::PluginDescriptor d = NewDescriptor();
  EXPECT_FALSE(log::V(4)->Enabled()) << "default threshold 3";
  // These runs come before the one with 5, because the threshold outlives RunVm: once raised,
  // level 4 would stay enabled and this check would fail.
  for (const char* level : {"--verbose=0", "--verbose=-2"}) {
    EXPECT_EQ(RunVm(d, {"post-install", level}), 0);
    EXPECT_FALSE(log::V(4)->Enabled()) << level << " leaves the threshold alone";
  }
  // The threshold is inclusive: 5 enables levels 4 and 5, not 6.
  EXPECT_EQ(RunVm(d, {"post-install", "--verbose", "5"}), 0);
  EXPECT_TRUE(log::V(4)->Enabled());
  EXPECT_TRUE(log::V(5)->Enabled());
  EXPECT_FALSE(log::V(6)->Enabled());
}

TEST(VmTreeTest, InvalidDescriptorEndsTheProcess) {
  plugin::PluginDescriptor d = NewDescriptor();
  // Lacks the leading "v" that the build's own version carries.
  d.Version = "8.0.3";
  // The statement runs in a child process, so its exit leaves the test run alive; the pattern is
  // matched against the child's standard error.
  EXPECT_EXIT(RunVm(d, {"version"}), ::testing::ExitedWithCode(1),
              "\\[x\\] Failed creating plugin descriptor: invalid PluginDescriptor specified: "
              "plugin \"vm\": version \"8.0.3\" is not a valid semantic version");
}

}  // namespace
}  // namespace orx::vm
