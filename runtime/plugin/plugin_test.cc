/*
 * These tests build a plugin from a small VM-shaped descriptor and check either the command tree
 * it yields or the text its commands print. A test that runs a command goes through the local
 * Execute helper, which puts string streams on the root, runs the plugin and returns output, error
 * text and outcome together. The plugin refers to its descriptor, so each test declares the
 * descriptor first and keeps it alive for the whole run. Several tests change the descriptor after
 * NewPlugin, which separates the values fixed at construction from those read when a command runs.
 */
#include "runtime/plugin/plugin.h"

#include <gtest/gtest.h>

#include <sstream>

#include "runtime/plugin/buildinfo/buildinfo.h"
#include "runtime/plugin/builtin_commands.h"
#include "runtime/plugin/test_descriptor.h"

namespace orx::plugin {
namespace {

using Words = std::vector<std::string>;

using testing::VmLikeDescriptor;
// Inside orx::plugin the name testing finds orx::testing, not the gtest namespace. A function
// pointer gives the helper a shorter name, which a using-declaration could not do.
constexpr auto Entry = testing::MapEntry;

// Keeps the order that Commands() returns, so a comparison with a word list checks order as well
// as membership.
Words ChildNames(const cli::Command& c) {
  Words names;
  for (const auto& child : c.Commands()) names.push_back(child->Name());
  return names;
}

// An entry with an empty source path stands for the whole plugin. Without one the descriptor's
// name is the answer; with "operations vm" first and "machines" last, the later entry wins and the
// command-level entry between them is passed over.
TEST(GetPluginInvokedAsTest, LastWholePluginEntryWins) {
  PluginDescriptor d = VmLikeDescriptor();
  EXPECT_EQ(getPluginInvokedAs(d), "vm");
  d.CommandMap = {Entry("web-console", "console")};
  EXPECT_EQ(getPluginInvokedAs(d), "vm");
  d.CommandMap = {Entry("", "operations vm"), Entry("web-console", "console"), Entry("", "machines")};
  EXPECT_EQ(getPluginInvokedAs(d), "machines");
}

// The mapping changes only how the root is displayed: CommandPath() gives "operations vm" while
// use stays "vm".
TEST(NewPluginTest, RootCarriesBuiltinsFlagAndDisplayName) {
  PluginDescriptor d = VmLikeDescriptor();
  d.Aliases = {"v"};
  d.CommandMap = {Entry("", "operations vm")};
  auto p = NewPlugin(d);
  ASSERT_TRUE(p.has_value()) << p.error().message();
  cli::Command& root = *p->Cmd;
  EXPECT_EQ(root.use, "vm");
  EXPECT_EQ(root.short_help, d.Description);
  EXPECT_EQ(root.aliases, Words{"v"});
  EXPECT_EQ(root.CommandPath(), "operations vm");
  EXPECT_TRUE(root.disable_auto_gen_tag);
  EXPECT_FALSE(root.Runnable());
  EXPECT_EQ(ChildNames(root), (Words{"describe", "generate-docs", "info", "lint", "post-install", "version"}));
  for (const auto& child : root.Commands()) {
    EXPECT_TRUE(child->hidden) << child->Name();
    EXPECT_TRUE(child->Runnable()) << child->Name();
    EXPECT_TRUE(child->aliases.empty()) << child->Name();
    EXPECT_EQ(child->use, child->Name()) << "usage is the name alone";
  }
  // Index 3 is "lint" in the list checked above. Comparing addresses shows that the root holds the
  // very object lintCmd() returns, not an equal copy.
  EXPECT_EQ(root.Commands()[3].get(), lintCmd().get()) << "one lint command per process";

  cli::Flag* verbose = root.PersistentFlags().Lookup("verbose");
  // Fatal on failure, because the lines below dereference the pointer.
  ASSERT_NE(verbose, nullptr);
  EXPECT_EQ(verbose->value->Type(), "int32");
  EXPECT_EQ(verbose->shorthand, "");
  EXPECT_EQ(verbose->default_value, "0");
  EXPECT_EQ(verbose->usage, "Sets the log level between 0 to 9 for this command invocation.");
  // NewPlugin takes the descriptor by mutable reference and fills in the missing hook there, so
  // the caller's own object changes.
  EXPECT_TRUE(d.PostInstallHook) << "defaults applied";
}

TEST(PluginTest, AddCommandsAppendsChildren) {
  PluginDescriptor d = VmLikeDescriptor();
  auto p = NewPlugin(d);
  ASSERT_TRUE(p.has_value());
  auto a = cli::Command::New("alpha");
  auto b = cli::Command::New("beta ARG");
  p->AddCommands({b, a});
  EXPECT_EQ(a->Parent(), p->Cmd.get());
  EXPECT_EQ(b->Parent(), p->Cmd.get());
}

// The tree is vm > a > a1 and vm > b > b1 > b1x, which gives one branch that inherits from the
// root and one that overrides it.
TEST(PropagateTargetAnnotationTest, ReachesDescendantsUntilOverridden) {
  auto root = cli::Command::New("vm");
  auto a = cli::Command::New("a");
  auto a1 = cli::Command::New("a1");
  auto b = cli::Command::New("b");
  auto b1 = cli::Command::New("b1");
  auto b1x = cli::Command::New("b1x");
  root->AddCommand(a);
  a->AddCommand(a1);
  root->AddCommand(b);
  b->AddCommand(b1);
  b1->AddCommand(b1x);

  // No target anywhere: nobody gains annotations.
  propagateTargetAnnotation(*root);
  // Empty maps are required, so a pass without a target must not leave a "target" key with an
  // empty value behind. This has to run before the annotations are set below.
  for (auto* c : {root.get(), a.get(), a1.get(), b.get(), b1.get(), b1x.get()}) {
    EXPECT_TRUE(c->annotations.empty()) << c->Name();
  }

  // The override on b becomes the value for everything under it: b1x, two levels further down,
  // receives "mission-control" and not the root's "kubernetes".
  root->annotations["target"] = "kubernetes";
  b->annotations["target"] = "mission-control";
  propagateTargetAnnotation(*root);
  EXPECT_EQ(a->annotations["target"], "kubernetes");
  EXPECT_EQ(a1->annotations["target"], "kubernetes");
  EXPECT_EQ(b->annotations["target"], "mission-control");
  EXPECT_EQ(b1->annotations["target"], "mission-control");
  EXPECT_EQ(b1x->annotations["target"], "mission-control");
}

// Runs the plugin with the given arguments and captures the root's streams.
struct Run {
  std::string out;
  std::string err;
  bool ok = false;
  // Stays empty when the run succeeded.
  std::string error;
};

Run Execute(Plugin& p, const Words& args) {
  std::ostringstream out;
  std::ostringstream err;
  // Setting the streams on the root is enough for subcommands too: the text that describe or
  // version prints is read back from here.
  p.Cmd->SetOut(&out);
  p.Cmd->SetErr(&err);
  Run r;
  auto status = p.Execute(args);
  r.ok = status.has_value();
  // The error is read only after the check, since a successful status holds none.
  if (!r.ok) r.error = status.error().message();
  r.out = out.str();
  r.err = err.str();
  // The streams are locals of this function and the plugin outlives the call, so the root must let
  // go of them before they are destroyed.
  p.Cmd->SetOut(nullptr);
  p.Cmd->SetErr(nullptr);
  return r;
}

// Both fields are changed after NewPlugin, yet the old texts are printed, so these two commands
// work on values taken at construction. The post-install hook behaves the other way round.
TEST(BuiltinCommandsTest, DescribeAndVersionPrintWhatTheRootWasBuiltWith) {
  PluginDescriptor d = VmLikeDescriptor();
  auto p = NewPlugin(d);
  ASSERT_TRUE(p.has_value());
  d.Description = "changed later";
  d.Version = "v9.9.9";
  EXPECT_EQ(Execute(*p, {"describe"}).out, "VM Plugin for ORX Workload CLI\n");
  auto version = Execute(*p, {"version", "ignored", "args"});
  EXPECT_TRUE(version.ok);
  EXPECT_EQ(version.out, "v8.0.3\n");
}

// The command keeps a pointer to the descriptor and looks up the hook on each run, so the
// replacement assigned below takes effect without building the plugin again.
TEST(BuiltinCommandsTest, PostInstallRunsTheHookSetAtRunTime) {
  PluginDescriptor d = VmLikeDescriptor();
  auto p = NewPlugin(d);
  ASSERT_TRUE(p.has_value());
  EXPECT_TRUE(Execute(*p, {"post-install"}).ok) << "the default hook succeeds";

  int calls = 0;
  d.PostInstallHook = [&calls] {
    ++calls;
    return errors::Status(errors::Fail("cannot reach the registry"));
  };
  auto run = Execute(*p, {"post-install"});
  EXPECT_FALSE(run.ok);
  // A failing hook is called once and not retried.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(run.error, "cannot reach the registry");
  // The exact match proves that the error line is all that reaches the error stream; without
  // silence_usage on the command, usage text could follow it.
  EXPECT_EQ(run.err, "Error: cannot reach the registry\n") << "usage is silenced";
}

// Shows which fields remain when unset: digest and docURL appear as empty strings and
// completionType as 0, while hidden, aliases, completionArgs, completionCmd, defaultFeatureFlags
// and commandMap are left out.
TEST(InfoCommandTest, PrintsTheDescriptorAsCompactJson) {
  PluginDescriptor d = VmLikeDescriptor();
  d.BuildSHA = "ac04f7a";
  auto p = NewPlugin(d);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(Execute(*p, {"info"}).out,
            "{\"name\":\"vm\",\"description\":\"VM Plugin for ORX Workload CLI\",\"version\":"
            "\"v8.0.3\",\"buildSHA\":\"ac04f7a\",\"digest\":\"\",\"group\":\"Run\",\"docURL\":\"\","
            "\"completionType\":0,\"pluginRuntimeVersion\":\"v1.0.2-dev\",\"binaryArch\":\"" +
                buildinfo::BinaryArch() + "\"}\n");
}

// On an architecture other than these two only the runtime version is checked.
TEST(InfoCommandTest, BinaryArchNamesThePlatform) {
#if defined(__x86_64__)
  EXPECT_EQ(buildinfo::BinaryArch(), "amd64");
#elif defined(__aarch64__)
  EXPECT_EQ(buildinfo::BinaryArch(), "arm64");
#endif
  EXPECT_EQ(getPluginRuntimeVersion(), "v1.0.2-dev");
}

TEST(InfoCommandTest, AllFieldsInOrderWithEscapesAndCompletedCommandMap) {
  PluginDescriptor d = VmLikeDescriptor();
  d.Description = "VMs <for> you & me\u2028\u2029\"q\"";
  d.BuildSHA = "ac04f7a";
  d.Digest = "sha256:00";
  d.DocURL = "https://docs.example.test/vm";
  d.Hidden = true;
  d.CompletionType = 2;
  d.CompletionArgs = {"--flag"};
  d.CompletionCommand = "complete";
  d.Aliases = {"v"};
  // Given as z, B, a and expected as B, a, z: the keys are sorted by byte value, which puts upper
  // case before lower case.
  d.DefaultFeatureFlags = {{"z-flag", false}, {"B-flag", true}, {"a-flag", true}};
  // This entry has no description or aliases, so both are taken from the command its source path
  // names. The later entry brings its own and must keep them, and the one whose source matches no
  // command stays empty.
  CommandMapEntry known = Entry("web-console", "console");
  known.Overrides = "console";
  CommandMapEntry given = Entry("wc", "vmc");
  given.Description = "own text";
  given.Aliases = {"own"};
  d.CommandMap = {known, Entry("", "operations vm"), Entry("missing", "x"), given};
  auto p = NewPlugin(d);
  ASSERT_TRUE(p.has_value());
  auto wc = cli::Command::New("web-console NAME");
  wc->short_help = "Access a VM's web console.";
  wc->aliases = {"wc", "console"};
  // The command joins the tree after NewPlugin has returned, so the map cannot have been completed
  // during construction.
  p->AddCommands({wc});

  auto run = Execute(*p, {"info"});
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_EQ(run.out,
            "{\"name\":\"vm\",\"description\":\"VMs \\u003cfor\\u003e you \\u0026 me"
            "\\u2028\\u2029\\\"q\\\"\",\"version\":\"v8.0.3\",\"buildSHA\":\"ac04f7a\","
            "\"digest\":\"sha256:00\",\"group\":\"Run\",\"docURL\":\"https://docs.example.test/vm\","
            "\"hidden\":true,\"completionType\":2,\"completionArgs\":[\"--flag\"],"
            "\"completionCmd\":\"complete\",\"aliases\":[\"v\"],\"defaultFeatureFlags\":"
            "{\"B-flag\":true,\"a-flag\":true,\"z-flag\":false},\"commandMap\":["
            "{\"srcPath\":\"web-console\",\"dstPath\":\"console\",\"overrides\":\"console\","
            "\"description\":\"Access a VM's web console.\",\"aliases\":[\"wc\",\"console\"]},"
            "{\"srcPath\":\"\",\"dstPath\":\"operations vm\",\"overrides\":\"\",\"description\":\"\"},"
            "{\"srcPath\":\"missing\",\"dstPath\":\"x\",\"overrides\":\"\",\"description\":\"\"},"
            "{\"srcPath\":\"wc\",\"dstPath\":\"vmc\",\"overrides\":\"\",\"description\":\"own text\","
            "\"aliases\":[\"own\"]}],"
            "\"pluginRuntimeVersion\":\"v1.0.2-dev\",\"binaryArch\":\"" +
                buildinfo::BinaryArch() + "\"}\n");
  // The descriptor itself was completed.
  EXPECT_EQ(d.CommandMap[0].Description, "Access a VM's web console.");
  EXPECT_EQ(d.CommandMap[0].Aliases, (Words{"wc", "console"}));
}

}  // namespace
}  // namespace orx::plugin
