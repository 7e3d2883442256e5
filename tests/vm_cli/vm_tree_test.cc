// The vm plugin's real command tree, in process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "cmd/plugin/vm/descriptor.h"
#include "cmd/plugin/vm/root.h"
#include "cmd/plugin/vm/user_agent.h"
#include "runtime/log/log.h"
#include "runtime/plugin/buildinfo/buildinfo.h"

namespace orx::vm {
namespace {

// The version is compared with the build's constant and with a literal, so a change of the build's
// version fails here until the literal follows. The optional fields are checked to be empty, which
// catches one that is filled in unnoticed.
TEST(VmDescriptorTest, NamesThePluginAndCarriesTheBuild) {
  const plugin::PluginDescriptor& d = descriptor();
  EXPECT_EQ(d.Name, "vm");
  EXPECT_EQ(d.Description, "VM Plugin for ORX Workload CLI");
  EXPECT_EQ(d.Group, "Run");
  EXPECT_EQ(d.Version, buildinfo::Version);
  EXPECT_EQ(d.Version, "v8.0.3");
  EXPECT_EQ(d.BuildSHA, buildinfo::SHA);
  EXPECT_TRUE(d.Digest.empty() && d.DocURL.empty() && d.CompletionCommand.empty());
  EXPECT_TRUE(d.Aliases.empty() && d.CompletionArgs.empty() && d.CommandMap.empty());
  EXPECT_TRUE(d.DefaultFeatureFlags.empty());
  EXPECT_FALSE(d.Hidden);
  EXPECT_EQ(d.CompletionType, 0);
}

TEST(VmDescriptorTest, UserAgentNamesThePluginItsVersionAndPlatform) {
  const std::string agent = userAgent();
  EXPECT_TRUE(agent.starts_with("vm/" + std::string(buildinfo::Version) + " (linux/")) << agent;
  // regex_match must cover the whole string, so nothing may follow the closing parenthesis. An
  // agent such as "vm/v8.0.3 (linux/amd64)" passes.
  EXPECT_TRUE(std::regex_match(agent, std::regex(R"(vm/v\d+\.\d+\.\d+ \(linux/[a-z0-9_]+\))"))) << agent;
}

TEST(VmTreeTest, WebConsoleCommand) {
  plugin::PluginDescriptor d = descriptor();
  auto p = newVmPlugin(d);
  ASSERT_TRUE(p.has_value()) << p.error().message();
  auto found = p->Cmd->Find({"web-console"});
  ASSERT_TRUE(found.has_value());
  cli::Command& wc = *found->first;
  EXPECT_EQ(wc.use, "web-console");
  EXPECT_EQ(wc.short_help, "Access a VM's web console.");
  EXPECT_EQ(wc.long_help,
            "Request a URL which can be opened in a web browser to access a VM's web console.");
  EXPECT_EQ(wc.example, "orx vm web-console <VM_NAME>");
  EXPECT_TRUE(wc.aliases.empty());
  EXPECT_FALSE(wc.hidden);
  EXPECT_TRUE(wc.silence_usage);
  // The validator is checked to be set before it is called directly, without running the command.
  // None of the three calls finds an upper limit on the arguments.
  ASSERT_TRUE(wc.args);
  EXPECT_EQ(wc.args(wc, {}).error().message(), "requires at least 1 arg(s), only received 0");
  EXPECT_TRUE(wc.args(wc, {"a"}).has_value());
  EXPECT_TRUE(wc.args(wc, {"a", "b"}).has_value()) << "two names are the flow's to reject";
  cli::Flag* short_flag = wc.Flags().Lookup("short");
  ASSERT_NE(short_flag, nullptr);
  EXPECT_EQ(short_flag->value->Type(), "bool");
  EXPECT_EQ(short_flag->default_value, "false");
  EXPECT_EQ(short_flag->usage, "Output the result in a shorter message");
  EXPECT_TRUE(static_cast<bool>(p->Cmd->persistent_pre_run));
}

// The log threshold belongs to the process and outlasts a run. The runs that must leave it at 3
// therefore come first; after the run that raises it to 5, level 4 would be enabled whatever they
// did.
TEST(VmTreeTest, VerboseAboveZeroReplacesTheThreshold) {
  // With this variable set, the default of 3 checked below need not hold.
  if (std::getenv("ORX_CLI_LOG_LEVEL") != nullptr) GTEST_SKIP() << "threshold set from outside";
  plugin::PluginDescriptor d = descriptor();
  EXPECT_FALSE(log::V(4)->Enabled()) << "default threshold 3";
  for (const char* level : {"--verbose=0", "--verbose=-2"}) {
    EXPECT_EQ(runVm(d, {"post-install", level}), 0);
    EXPECT_FALSE(log::V(4)->Enabled()) << level << " leaves the threshold alone";
  }
  // Here the value is an argument of its own, not joined with "=". At threshold 5, levels 4 and 5
  // are enabled and 6 is not.
  EXPECT_EQ(runVm(d, {"post-install", "--verbose", "5"}), 0);
  EXPECT_TRUE(log::V(4)->Enabled());
  EXPECT_TRUE(log::V(5)->Enabled());
  EXPECT_FALSE(log::V(6)->Enabled());
}

TEST(VmTreeTest, InvalidDescriptorEndsTheProcess) {
  // This is a copy, so the version spoiled below does not reach the descriptor that other tests
  // read.
  plugin::PluginDescriptor d = descriptor();
  // The version lacks its leading "v", which is enough to make it invalid.
  d.Version = "8.0.3";
  // EXPECT_EXIT runs the statement in a child process, so the exit does not end the test program.
  // The text is a regular expression searched for in the child's standard error, which is why the
  // brackets are escaped.
  EXPECT_EXIT(runVm(d, {"version"}), ::testing::ExitedWithCode(1),
              "\\[x\\] Failed creating plugin descriptor: invalid PluginDescriptor specified: "
              "plugin \"vm\": version \"8.0.3\" is not a valid semantic version");
}

}  // namespace
}  // namespace orx::vm
