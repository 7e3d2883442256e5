// The README's blocks work when pasted: the development cluster block prints a URL on its first
// try, and the minimal client configuration is enough for a cluster of one's own.
#include <gmock/gmock.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/support/temp_dir.h"
#include "tests/vm_webconsole/e2e_helpers.h"

namespace orx::e2e {
namespace {

using ::testing::HasSubstr;

// The first fenced block after the heading, without its fence lines; empty when there is none.
std::string BlockAfter(const std::string& heading) {
  std::ifstream in(std::string(ORX_SOURCE_DIR) + "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  auto at = readme.find("\n" + heading + "\n");
  if (at == std::string::npos) return "";
  auto open = readme.find("\n```", at);
  if (open == std::string::npos) return "";
  auto body = readme.find('\n', open + 1) + 1;
  auto close = readme.find("\n```", body - 1);
  return readme.substr(body, close + 1 - body);
}

TEST(Readme, DevelopmentClusterBlockPrintsAUrlOnTheFirstTry) {
  const std::string block = BlockAfter("## The local development cluster");
  ASSERT_THAT(block, HasSubstr("build/bin/vm web-console web-1"));
  // The block runs as written from a checkout whose build/bin is this build's; `make build`
  // has nothing left to do here.
  testsupport::TempDir checkout;
  std::string bin = BinPath("vm");
  bin.resize(bin.rfind('/'));
  ASSERT_EQ(mkdir(checkout.Join("build").c_str(), 0700), 0);
  ASSERT_EQ(symlink(bin.c_str(), checkout.Join("build/bin").c_str()), 0);
  auto run =
      RunProgram(RunOptions({"bash", "--norc", "--noprofile", "-e", "-c", "make() { [[ $* == build ]]; }\n" + block})
                     .Cwd(checkout.path())
                     .Env({{"KUBECONFIG", std::nullopt},
                           {"ORX_CONFIG", std::nullopt},
                           {"HOME", checkout.path()},
                           {"TMPDIR", checkout.path()},
                           {"KUBECACHEDIR", checkout.Join("cache")}})
                     .Timeout(std::chrono::seconds(60)));
  // The cluster went to the background; it is stopped here, and by itself in any case.
  std::smatch pid;
  if (std::regex_search(run.err, pid, std::regex("stop it with: kill ([0-9]+)"))) kill(std::stoi(pid[1]), SIGTERM);
  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_THAT(run.out, ::testing::MatchesRegex("https://127\\.0\\.0\\.1:[0-9]+\n(.|\n)*WebConsole URL: https://[^\n]+\n"
                                               "This URL is for one-time use[^\n]+\n"));
  EXPECT_FALSE(pid.empty()) << run.err;
}

TEST(Readme, MinimalClientConfigurationReachesTheConsole) {
  const std::string config = BlockAfter("## Using it with your own cluster");
  ASSERT_THAT(config, HasSubstr("contextType: kubernetes"));
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  ASSERT_TRUE(testsupport::WriteFile(cluster.orx_config_path(), config));
  auto run = RunVm(cluster, {"web-console", "web-1", "--short"});
  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_NE(PrintedUrl(run.out), "");
}

}  // namespace
}  // namespace orx::e2e
