// The portal road: one active cloud portal context gives a portal URL, asking for a project name
// when the context has none.
#include <gmock/gmock.h>

#include "tests/e2e/e2e_helpers.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace orx::e2e {
namespace {

using ::testing::HasSubstr;

std::string PortalConfig(const std::string& metadata) {
  return "contexts:\n  - name: portal\n    contextType: brevant\n" + metadata + "currentContext:\n  brevant: portal\n";
}

TEST(PortalRoad, ProjectFromTheContextNeedsNoQuestion) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  ASSERT_TRUE(testsupport::WriteFile(cluster.orx_config_path(),
                                     PortalConfig("    additionalMetadata:\n      projectName: p1\n")));
  for (const char* flag : {"", "--short"}) {
    std::vector<std::string> args = {"web-console", "web-1"};
    if (*flag) args.emplace_back(flag);
    auto run = RunVm(cluster, args);
    ASSERT_EQ(run.exit_code, 0) << run.Describe();
    EXPECT_EQ(run.out, "WebConsole URL: https://127.0.0.1/automation/#/machines/remote-console/p1/default/web-1\n");
    EXPECT_EQ(run.err, "[i] Successfully set up kube config\n");
  }
  for (const auto& line : cluster.RequestLog()) EXPECT_THAT(line, ::testing::Not(HasSubstr("POST"))) << line;
}

TEST(PortalRoad, MissingProjectIsAskedForOnAPipe) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  for (const std::string& metadata : {std::string(), std::string("    additionalMetadata: {projectName: null}\n"),
                                      std::string("    additionalMetadata: {projectName: \"\"}\n"),
                                      std::string("    additionalMetadata: {projectName: 42}\n")}) {
    ASSERT_TRUE(testsupport::WriteFile(cluster.orx_config_path(), PortalConfig(metadata)));
    // An answer of blanks is refused and asked again; blanks around a name are trimmed.
    auto run = RunVm(cluster, {"web-console", "web-1"}, "   \n  p2  \n");
    ASSERT_EQ(run.exit_code, 0) << run.Describe();
    EXPECT_THAT(run.out,
                HasSubstr("WebConsole URL: https://127.0.0.1/automation/#/machines/remote-console/p2/default/web-1\n"));
  }
  // Input that ends before an answer is a failure, never a hang.
  auto eof = RunVm(cluster, {"web-console", "web-1"}, "");
  EXPECT_EQ(eof.exit_code, 1) << eof.Describe();
  EXPECT_THAT(eof.err, HasSubstr("Error: "));
}

// Each value is one segment of the page's path, whatever it holds.
TEST(PortalRoad, ProjectNamesAreEscapedIntoOneSegment) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  const std::pair<std::string, std::string> cases[] = {
      {"a b?x#y/../z", "a%20b%3Fx%23y%2F..%2Fz"},
      {"..", "%2E%2E"},
      {"100%", "100%25"},
      {"p-1_x.y~z", "p-1_x.y~z"},
  };
  for (const auto& [project, segment] : cases) {
    ASSERT_TRUE(testsupport::WriteFile(
        cluster.orx_config_path(), PortalConfig("    additionalMetadata:\n      projectName: \"" + project + "\"\n")));
    auto run = RunVm(cluster, {"web-console", "web-1"});
    ASSERT_EQ(run.exit_code, 0) << run.Describe();
    EXPECT_EQ(run.out,
              "WebConsole URL: https://127.0.0.1/automation/#/machines/remote-console/" + segment + "/default/web-1\n");
  }
  // An answer read from a pipe: its echo and the URL show the control characters escaped.
  ASSERT_TRUE(testsupport::WriteFile(cluster.orx_config_path(), PortalConfig("")));
  auto run = RunVm(cluster, {"web-console", "web-1"}, "p\x1b]0;owned\x07\n");
  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  ExpectNoControls(run);
  EXPECT_THAT(run.out + run.err, HasSubstr("p\\x1b]0;owned\\a\n"));
  EXPECT_THAT(run.out, HasSubstr("/remote-console/p%1B%5D0;owned%07/default/web-1\n"));
}

// The question on a real terminal: a rejected answer shows the validator's message, then the
// accepted one gives the URL.
TEST(PortalRoad, QuestionAnsweredOnAPseudoTerminal) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  ASSERT_TRUE(testsupport::WriteFile(cluster.orx_config_path(), PortalConfig("")));
  testsupport::PtySession pty;
  auto pid = SpawnVmOnTerminal(pty, cluster.ClientEnv(), {"web-console", "web-1"});
  ASSERT_TRUE(pid) << pid.error().message();
  EXPECT_TRUE(pty.Expect("Provide the project name of the namespace")) << pty.Screen();
  pty.Type("   \r");
  EXPECT_TRUE(pty.Expect("Sorry, your reply was invalid: value contains only spaces")) << pty.Screen();
  pty.Type("p3\r");
  EXPECT_TRUE(pty.Expect("remote-console/p3/default/web-1")) << pty.Screen();
  EXPECT_EQ(testsupport::WaitExit(*pid), 0) << pty.Screen();
}

}  // namespace
}  // namespace orx::e2e
