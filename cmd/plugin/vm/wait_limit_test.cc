// The wait for the cluster's answer ends at the run's limit, in process: the limit is a field of
// the run context, so the test sets it to milliseconds instead of sitting out 120 seconds.
#include <gmock/gmock.h>

#include <chrono>
#include <map>
#include <regex>

#include "cmd/plugin/vm/descriptor.h"
#include "cmd/plugin/vm/root.h"
#include "cmd/plugin/vm/run_context.h"
#include "tests/e2e/e2e_helpers.h"
#include "tests/support/scoped_env.h"

namespace orx::e2e {
namespace {

using namespace std::chrono_literals;

TEST(WaitLimit, NoAnswerWithinTheLimitEndsTheRunWithTheRequestsName) {
  // Were the field ignored, the cluster would stop first and end the watch with another error.
  DevCluster cluster(DevClusterOptions().Machines({{"web-1", "PoweredOn", {"no-answer"}}}).StopAfter(30s));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  std::map<std::string, std::string> vars;
  for (const auto& [name, value] : cluster.ClientEnv()) {
    if (value) vars[name] = *value;
  }
  // The client configuration is read from the process environment; the cluster from the context's.
  orx::testing::ScopedEnv process_env;
  process_env.Set("ORX_CONFIG", vars.at("ORX_CONFIG"));
  vm::RunContext ctx(kube::loading::Environment::FromMap(vars));
  ctx.limits.watch = 50ms;
  auto descriptor = vm::newDescriptor();

  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = vm::runVm(descriptor, {"web-console", "web-1"}, ctx);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(status, 1);
  std::smatch created;
  ASSERT_TRUE(std::regex_search(out, created, std::regex("WebConsoleRequest '(web-1-[a-z0-9]{5})' in namespace")))
      << out;
  // The request's name, not the machine's.
  EXPECT_THAT(err, ::testing::EndsWith("\nError: timed out waiting for WebConsoleRequest " + created[1].str() +
                                       " to be processed\n[i] Run 'orx vm --help' for usage\n"))
      << err;
  ASSERT_NE(ctx.watcher, nullptr);
  EXPECT_TRUE(ctx.watcher->stopped());
}

}  // namespace
}  // namespace orx::e2e
