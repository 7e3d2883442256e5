// Broken kubeconfigs and client configurations: the run fails with the file's line, column and
// the reader's reason, and never shows what the file holds (it holds tokens).
#include <gmock/gmock.h>

#include "tests/e2e/e2e_helpers.h"
#include "tests/support/temp_dir.h"

namespace orx::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

// Written into each broken file as a credential, so that an error message quoting the file's
// content would reveal it.
constexpr const char* kSecret = "s3cr3t-token-0123456789";

TEST(BrokenFiles, ABrokenKubeconfigIsRefusedWithoutItsContent) {
  // The valid remainder, token included, follows the broken line. After an unterminated quote it
  // becomes part of the open scalar, so a message that repeated the scalar would print the token.
  const std::string rest = std::string("clusters:\n- name: c\n  cluster: {server: 'https://127.0.0.1:1'}\n") +
                           "users:\n- name: u\n  user:\n    token: " + kSecret + "\n" +
                           "contexts:\n- name: c\n  context: {cluster: c, user: u}\n";
  // The positions count from 1 and point at the cause: "apiVersion: " is 12 characters long, so
  // its quote stands at column 13. For a bad byte it is the byte itself, at column 31, and not the
  // start of the string around it.
  const struct {
    std::string name, kubeconfig, where;
  } cases[] = {
      {"unterminated single quote", "apiVersion: '\n" + rest, "line 1, column 13"},
      {"unterminated double quote", "current-context: \"\n" + rest, "line 1, column 18"},
      {"key without a value", "current-context: c\npreferences:\n  colors: true\n  stray\n" + rest, "line 4, column 3"},
      // A byte that is no UTF-8 where an exec plugin would be handed the cluster's details.
      {"invalid UTF-8",
       "current-context: c\nclusters:\n- name: c\n  cluster: {server: \"https://h\x85\"}\n"
       "users:\n- name: u\n  user:\n    exec: {command: p, apiVersion: client.authentication.k8s.io/v1,"
       " interactiveMode: Never, provideClusterInfo: true, args: [" +
           std::string(kSecret) +
           "]}\n"
           "contexts:\n- name: c\n  context: {cluster: c, user: u}\n",
       "line 4, column 31"},
  };
  // The cluster is not started here: it supplies the environment, and the run is expected to end
  // while reading the kubeconfig.
  DevCluster cluster;
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(testsupport::WriteFile(dir.Join("kubeconfig"), c.kubeconfig));
    auto run = RunProgram(RunOptions({BinPath("vm"), "web-console", "web-1"})
                              .Env(cluster.ClientEnv())
                              .SetEnv("KUBECONFIG", dir.Join("kubeconfig")));
    EXPECT_EQ(run.exit_code, 1) << run.Describe();
    EXPECT_THAT(run.err, HasSubstr("\nError: "));
    EXPECT_THAT(run.err, HasSubstr(": yaml: " + c.where + ": "));
    EXPECT_THAT(run.err, Not(HasSubstr(kSecret)));
    // The server's address counts as content too, so it may not appear either.
    EXPECT_THAT(run.err, Not(HasSubstr("https://")));
  }
}

TEST(BrokenFiles, ABrokenClientConfigurationIsRefusedWithoutItsContent) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  // The server runs and knows the machine, so the broken configuration is the one thing left that
  // can fail the run.
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  const std::string tail = std::string("contexts:\n  - name: k\n    contextType: kubernetes\n") +
                           "    globalOpts: {auth: {accessToken: " + kSecret + "}}\n";
  // In the last row the byte 0xFF follows "currentContext: " (16 characters), the brace,
  // "kubernetes: " (12), the quote and the k, which makes it column 32.
  const struct {
    std::string name, config, where;
  } cases[] = {
      {"unterminated quote", "currentContext:\n  kubernetes: \"n\n" + tail, "line 2, column 15"},
      {"key without a value", "currentContext:\n  kubernetes: k\n  brevant\n" + tail, "line 3, column 3"},
      {"invalid UTF-8", "currentContext: {kubernetes: \"k\xff\"}\n" + tail, "line 1, column 32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the client configuration at the path belonging to this cluster, anew for each case.
    ASSERT_TRUE(testsupport::WriteFile(cluster.orx_config_path(), c.config));
    auto run = RunVm(cluster, {"web-console", "web-1"});
    EXPECT_EQ(run.exit_code, 1) << run.Describe();
    // The pattern must match the entire error output. Its first group takes in whatever was
    // printed earlier, [^\n]+ keeps the reason on one line, and the two hints have to be the last
    // lines.
    EXPECT_THAT(
        run.err,
        MatchesRegex(
            "(.|\n)*\nError: failed to construct struct from config data: " + c.where +
            ": [^\n]+\n\\[i\\] Fix the client configuration file [^\n]+\n\\[i\\] Run 'orx vm --help' for usage\n"));
    EXPECT_THAT(run.err, Not(HasSubstr(kSecret)));
  }
}

}  // namespace
}  // namespace orx::e2e
