// Both roads of web-console and their main failures, run in process against the development
// cluster: the run's boundary has files for its streams, no terminal, and a fixed clock, so the
// test sees every byte the run writes without starting the program.
#include <gmock/gmock.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <regex>

#include "cmd/plugin/vm/root.h"
#include "cmd/plugin/vm/run_context.h"
#include "platform/fs/unique_fd.h"
#include "runtime/log/log.h"
#include "runtime/log/threshold.h"
#include "tests/e2e/e2e_helpers.h"
#include "tests/support/temp_dir.h"

namespace orx::e2e {
namespace {

using namespace std::chrono_literals;
using ::testing::EndsWith;
using ::testing::HasSubstr;

// A stream of the boundary that the test reads back: an anonymous file in memory.
class FakeStream {
 public:
  // The name given to memfd_create is only a label, so several streams may share it without
  // sharing contents.
  explicit FakeStream(const std::string& contents = "") : fd_(::memfd_create("stream", 0)) {
    // The "!" uses the result, which a bare cast to void does not do for every compiler. The write
    // leaves the offset at the end, hence the rewind that follows; without it the run would find
    // no input.
    if (!contents.empty()) (void)!::write(fd_.get(), contents.data(), contents.size());
    ::lseek(fd_.get(), 0, SEEK_SET);
  }
  int fd() const { return fd_.get(); }
  std::string Contents() const {
    std::string out;
    char buf[4096];
    for (off_t at = 0;;) {
      // pread takes its own position and leaves the descriptor's offset alone, so reading back
      // does not disturb the stream.
      ssize_t n = ::pread(fd_.get(), buf, sizeof buf, at);
      // Zero is the end of the file and a negative count an error; both end the loop with what was
      // gathered.
      if (n <= 0) return out;
      out.append(buf, static_cast<std::size_t>(n));
      at += n;
    }
  }

 private:
  fs::UniqueFd fd_;
};

struct InProcessRun {
  // No real exit status, so a result that was never filled in cannot pass for a success.
  int status = -1;
  std::string out;
  std::string err;
};

// One run of the plugin with the cluster's client environment, `stdin` as its input, and the
// clock stopped at `now`.
InProcessRun RunInProcess(const DevCluster& cluster, const cli::Args& args, std::chrono::system_clock::time_point now,
                          const std::function<void(vm::RunContext&)>& adjust = {}, const std::string& stdin_text = "") {
  std::map<std::string, std::string> vars;
  for (const auto& [name, value] : cluster.ClientEnv()) {
    // A variable without a value is left out of the map, which makes it unset for the run and not
    // empty.
    if (value) vars[name] = *value;
  }
  // The boundary below holds bare descriptor numbers, while these objects own and close them, so
  // they must outlive the run.
  FakeStream in(stdin_text), out, err;
  boundary::Process process;
  process.env = boundary::Environment::FromMap(vars);
  process.in = {in.fd(), false};
  process.out = {out.fd(), false};
  process.err = {err.fd(), false};
  // `now` is captured by value, so every reading of the clock during the run gives the same time.
  process.now = [now] { return now; };
  process.host_tool = "orx";
  // The log threshold is the process's: another test of this program may have raised it.
  log::SetVerbosity(log::defaultLogThreshold);
  vm::RunContext ctx(process);
  // Runs after the context has its defaults and before the run reads them, so a test can replace a
  // limit. An empty function is skipped, since calling it would throw.
  if (adjust) adjust(ctx);
  // Made anew for each run, because commands may change the descriptor's command map in place.
  auto descriptor = vm::NewDescriptor();
  InProcessRun run;
  run.status = vm::RunVm(descriptor, args, ctx);
  run.out = out.Contents();
  run.err = err.Contents();
  return run;
}

// The two times lie far on either side of the expiry the development cluster hands out, so the
// outcome does not hang on the day the test runs.
const auto kLongAgo = std::chrono::sys_days(std::chrono::year(2001) / 1 / 1);
const auto kFarAhead = std::chrono::sys_days(std::chrono::year(2100) / 1 / 1);

// `metadata` is pasted in as whole lines of the context's entry: indented by four spaces and ended
// by a line feed, or empty for a context without a project name.
std::string PortalConfig(const std::string& metadata) {
  return "contexts:\n  - name: portal\n    contextType: brevant\n" + metadata + "currentContext:\n  brevant: portal\n";
}

TEST(InProcessFlow, ConsoleRequestRoadPrintsTheUrlAndReckonsTheExpiryByTheRunsClock) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();

  auto run = RunInProcess(cluster, {"web-console", "web-1"}, kLongAgo);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "[i] Successfully set up kube config\n[i] Successfully generated a public/private key pair\n");
  // regex_match must cover the whole output, so an extra or missing line fails. The hours are left
  // open, since their number grows with the real date.
  EXPECT_TRUE(std::regex_match(
      run.out, std::regex("Successfully posted a new WebConsoleRequest resource in K8s cluster\n"
                          "Successfully created a new WebConsoleRequest 'web-1-[a-z0-9]{5}' in namespace 'default'\n"
                          "Waiting for the above WebConsoleRequest to be processed...\n"
                          "WebConsole URL: https://127\\.0\\.0\\.1/vm/web-console\\?[^\n]+\n"
                          "This URL is for one-time use and will expire at [^\n]+ \\(in about [0-9]+h[^\n]*\\)\n")))
      << run.out;

  // Past the expiry by the run's clock, the run warns.
  auto late = RunInProcess(cluster, {"web-console", "web-1", "--short"}, kFarAhead);
  ASSERT_EQ(late.status, 0) << late.err;
  EXPECT_THAT(late.err, HasSubstr("The URL has already expired: the cluster's clock may be off"));
  // --short takes the progress line off standard output, while the warning on standard error
  // stays.
  EXPECT_THAT(late.out, ::testing::Not(HasSubstr("Waiting for the above")));
}

TEST(InProcessFlow, ResultAloneOnStandardOutputWithOutputFlag) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  auto run = RunInProcess(cluster, {"web-console", "web-1", "-o", "url"}, kLongAgo);
  ASSERT_EQ(run.status, 0) << run.err;
  // The URL and its line feed must be all there is, so that a script can take the output as it
  // stands.
  EXPECT_TRUE(std::regex_match(run.out, std::regex("https://127\\.0\\.0\\.1/vm/web-console\\?[^\n]+\n"))) << run.out;
  // Progress shows, on standard error, only when a verbosity is asked for.
  EXPECT_EQ(run.err, "");
  auto verbose = RunInProcess(cluster, {"web-console", "web-1", "-o", "url", "--verbose", "1"}, kLongAgo);
  ASSERT_EQ(verbose.status, 0) << verbose.err;
  EXPECT_THAT(verbose.err, HasSubstr("Waiting for the above WebConsoleRequest to be processed...\n"));
}

TEST(InProcessFlow, PortalRoadTakesTheProjectFromTheContextOrAsksForIt) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  ASSERT_TRUE(testsupport::WriteFile(cluster.orx_config_path(),
                                     PortalConfig("    additionalMetadata:\n      projectName: p1\n")));
  auto run = RunInProcess(cluster, {"web-console", "web-1"}, kLongAgo);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "WebConsole URL: https://127.0.0.1/automation/#/machines/remote-console/p1/default/web-1\n");
  EXPECT_EQ(run.err, "[i] Successfully set up kube config\n");

  ASSERT_TRUE(testsupport::WriteFile(cluster.orx_config_path(), PortalConfig("")));
  // Piped input answers the question although it is no terminal, and the spaces around "p2" must
  // not reach the URL.
  auto asked = RunInProcess(cluster, {"web-console", "web-1"}, kLongAgo, {}, "  p2  \n");
  ASSERT_EQ(asked.status, 0) << asked.err;
  // Only the end is compared, which leaves open what the run writes while it asks.
  EXPECT_THAT(asked.out,
              EndsWith("WebConsole URL: https://127.0.0.1/automation/#/machines/remote-console/p2/default/web-1\n"));
}

TEST(InProcessFlow, FailuresEndWithTheErrorAndTheirHint) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}, {"off-1", "PoweredOff"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();

  // No input to ask on: the hint says where the project name goes.
  ASSERT_TRUE(testsupport::WriteFile(cluster.orx_config_path(), PortalConfig("")));
  // Standard input is empty here, so the question meets the end of the file at once; this, not the
  // lack of a terminal alone, is what fails the run.
  auto no_project = RunInProcess(cluster, {"web-console", "web-1"}, kLongAgo);
  EXPECT_EQ(no_project.status, 1);
  EXPECT_THAT(no_project.err, HasSubstr("\n[i] No terminal to ask on: set additionalMetadata.projectName of the "
                                        "context \"portal\" in the client configuration file "));
  // Checked apart from the words before it, because the path of the temporary file stands between
  // the two.
  EXPECT_THAT(no_project.err, EndsWith("(from ORX_CONFIG)\n[i] Run 'orx vm --help' for usage\n"));

  // No active context: the hint names the file the boundary's environment chose.
  ASSERT_TRUE(testsupport::WriteFile(cluster.orx_config_path(), ""));
  // An empty file can be read but holds no context, so the count is 0 and no reading problem
  // follows it.
  auto none = RunInProcess(cluster, {"web-console", "web-1"}, kLongAgo);
  EXPECT_EQ(none.status, 1);
  EXPECT_THAT(none.err, EndsWith("\nError: failed to get active context\n[i] Exactly one active \"kubernetes\" or "
                                 "\"brevant\" context is needed in the client configuration file " +
                                 cluster.orx_config_path() +
                                 " (from ORX_CONFIG); found 0; kubectl vm needs no such file\n[i] Run 'orx vm --help' "
                                 "for usage\n"));

  // The client configuration file is still the empty one, so this error also shows that the power
  // state is checked before the active context is looked for.
  auto off = RunInProcess(cluster, {"web-console", "off-1"}, kLongAgo);
  EXPECT_EQ(off.status, 1);
  EXPECT_THAT(off.err, EndsWith("Error: VM is in powered off state. Please power on the VM to generate a WebConsole "
                                "URL\n[i] Run 'orx vm --help' for usage\n"));

  // The same empty file is in place, so the missing name too must be reported ahead of the
  // context.
  auto missing = RunInProcess(cluster, {"web-console"}, kLongAgo);
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.err, EndsWith("\n[i] A virtual machine name is needed: orx vm web-console <VM_NAME>\n"
                                    "[i] Run 'orx vm --help' for usage\n"));
  EXPECT_EQ(missing.out, "");
}

TEST(InProcessFlow, NoAnswerWithinTheLimitEndsTheRunWithTheRequestsName) {
  // Were the limit ignored, the cluster would stop first and end the watch with another error.
  DevCluster cluster(DevClusterOptions().Machines({{"web-1", "PoweredOn", {"no-answer"}}}).StopAfter(30s));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  // The limit is set on the context, not with --timeout, and comes back in the hint as "within
  // 50ms".
  auto run =
      RunInProcess(cluster, {"web-console", "web-1"}, kLongAgo, [](vm::RunContext& ctx) { ctx.limits.watch = 50ms; });
  EXPECT_EQ(run.status, 1);
  std::smatch created;
  // The name ends in five characters that differ from run to run, so it is read from the output
  // before the error can be compared. The match points into run.out, which must stay unchanged
  // while created[1] is in use.
  ASSERT_TRUE(std::regex_search(run.out, created, std::regex("WebConsoleRequest '(web-1-[a-z0-9]{5})' in namespace")))
      << run.out;
  // The request's name, not the machine's.
  EXPECT_THAT(run.err, EndsWith("\nError: timed out waiting for WebConsoleRequest " + created[1].str() +
                                " to be processed\n[i] The console controller of the cluster did not process the "
                                "request within 50ms (--timeout sets the wait); its state: kubectl get "
                                "virtualmachinewebconsolerequests " +
                                created[1].str() + " -n default -o yaml\n[i] Run 'orx vm --help' for usage\n"))
      << run.err;
}

}  // namespace
}  // namespace orx::e2e
