// The printed URL opens the machine's console page in a real browser, once.
#include <gmock/gmock.h>

#include "tests/e2e/e2e_helpers.h"
#include "tests/support/temp_dir.h"

namespace orx::e2e {
namespace {

using ::testing::HasSubstr;

// The browser prints the page's DOM to standard output, which is where the tests look for the
// console. Certificate errors are ignored so that the development server's certificate is no
// obstacle, and the caller chooses the profile directory, so visits can share one.
RunResult Browse(const std::string& url, const testsupport::TempDir& profile) {
  return RunProgram(
      RunOptions({"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--ignore-certificate-errors", "--user-data-dir=" + profile.Join("profile"), "--dump-dom", url})
          .Timeout(std::chrono::seconds(90)));
}

TEST(Browser, PrintedUrlOpensTheConsoleOnce) {
  // The shell's lookup exits with a non-zero status when the browser is absent, and the test is
  // then skipped instead of failing.
  if (RunProgram(RunOptions({"sh", "-c", "command -v chromium"})).exit_code != 0) {
    GTEST_SKIP() << "chromium is not installed (scripts/install-deps --test installs it)";
  }
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}).ProxyAddr("self"));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  auto run = RunVm(cluster, {"web-console", "web-1", "--short"});
  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  auto url = PrintedUrl(run.out);
  ASSERT_FALSE(url.empty()) << run.out;

  testsupport::TempDir profile;
  auto first = Browse(url, profile);
  ASSERT_EQ(first.exit_code, 0) << first.Describe();
  EXPECT_THAT(first.out, HasSubstr("<dd id=\"machine\">web-1</dd>"));
  EXPECT_THAT(first.out, HasSubstr("<dd id=\"namespace\">default</dd>"));

  // The same profile is used again, so even the browser that opened the page a moment ago is
  // refused.
  auto second = Browse(url, profile);
  ASSERT_EQ(second.exit_code, 0) << second.Describe();
  EXPECT_THAT(second.out, HasSubstr("already been used"));
  // The browser exits with 0 for the refusal page as well, so only the page text tells the two
  // visits apart.
  EXPECT_THAT(second.out, ::testing::Not(HasSubstr("id=\"machine\"")));
}

}  // namespace
}  // namespace orx::e2e
