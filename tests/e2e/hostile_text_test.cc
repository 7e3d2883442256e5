// A cluster that chooses its words to take over the user's terminal: a title change, a screen
// clear, a return over the line with a fake success, a hyperlink, a C1 CSI and DEL. Whatever it
// says, no control byte but tab and line feed reaches either stream; its words are shown with
// visible escapes instead.
#include <gmock/gmock.h>

#include "platform/text/quote.h"
#include "tests/e2e/e2e_helpers.h"

namespace orx::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kHostile =
    "\x1b]0;owned\x07\x1b[2J\r[ok] Success \x1b]8;;https://evil.example/\x1b\\here\x1b]8;;\x1b\\ "
    "\xc2\x9b"
    "31mred\x7f";
// How the terminal shows it.
const std::string kShown =
    R"(\x1b]0;owned\a\x1b[2J\r[ok] Success \x1b]8;;https://evil.example/\x1b\here\x1b]8;;\x1b\ \u009b31mred\x7f)";

RunResult RunVmWith(const DevCluster& cluster, std::vector<std::string> args) {
  args.insert(args.begin(), BinPath("vm"));
  return RunProgram(RunOptions(std::move(args)).Env(cluster.ClientEnv()));
}

TEST(HostileText, ServerMessagesAndBodiesAreShownEscaped) {
  struct Case {
    std::vector<std::string> faults;
    std::string error;  // the start of the "Error: " line
  } cases[] = {
      // The message is the error itself, and at level 4 the body shows it again.
      {{"machine-get:500", "message:" + kHostile}, "Error: " + kShown + "\n"},
      {{"machine-get:403", "message:" + kHostile}, "Error: Edit/Owner permission"},
      // A plain-text refusal is the error's own text, and the raw body at level 4.
      {{"machine-get:403", "message:" + kHostile, "plain-errors"}, "Error: Edit/Owner permission"},
      {{"watch:403", "message:" + kHostile}, "Error: " + kShown + "\n"},
      {{"watch:403", "message:" + kHostile, "plain-errors"}, "Error: " + kShown + "\n"},
      // The creation's own message is fixed; the body goes to level 4 only.
      {{"request-post:500", "message:" + kHostile}, "Error: Failed to create WebConsoleRequest resource"},
      {{"request-post:500", "message:" + kHostile, "plain-errors"}, "Error: Failed to create WebConsoleRequest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(text::Quote(c.faults.front() + " " + c.faults.back()));
    DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}).Faults(c.faults));
    ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
    for (const char* verbosity : {"0", "4", "5"}) {
      SCOPED_TRACE(verbosity);
      auto run = RunVmWith(cluster, {"web-console", "web-1", "--verbose", verbosity});
      EXPECT_EQ(run.exit_code, 1) << run.Describe();
      ExpectNoControls(run);
      EXPECT_THAT(run.err, HasSubstr(c.error)) << run.Describe();
      // At level 4 the server's words are in the detail lines, escaped.
      if (std::string(verbosity) != "0") {
        EXPECT_THAT(run.err + run.out, HasSubstr("[ok] Success")) << run.Describe();
      }
    }
  }
}

TEST(HostileText, ARequestNameThatIsNotAnObjectNameEndsTheRun) {
  const std::pair<std::string, std::string> cases[] = {
      // A C1 CSI alone: the watch still finds the request, so the run would succeed.
      {"web-1-\xc2\x9b"
       "2J",
       R"("web-1-\u009b2J")"},
      {"web-1-\x1b[2J\r[ok] done", R"("web-1-\x1b[2J\r[ok] done")"},
      {"Web-1", R"("Web-1")"},
      {"web 1", R"("web 1")"},
      {"-web-1", R"("-web-1")"},
      {std::string(254, 'a'), "\"" + std::string(254, 'a') + "\""},
  };
  for (const auto& [name, quoted] : cases) {
    SCOPED_TRACE(quoted);
    DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}).Faults({"request-name:" + name}));
    ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
    auto run = RunVm(cluster, {"web-console", "web-1"});
    EXPECT_EQ(run.exit_code, 1) << run.Describe();
    ExpectNoControls(run);
    EXPECT_THAT(run.err, HasSubstr("\nError: the server named the new WebConsoleRequest " + quoted +
                                   ", which is not a valid object name\n"));
    EXPECT_THAT(run.out, Not(HasSubstr("Successfully created a new WebConsoleRequest")));
    EXPECT_THAT(run.out, Not(HasSubstr("WebConsole URL")));
  }
}

TEST(HostileText, ASafeRequestNameIsPrintedAsItIs) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}).Faults({"request-name:web-1.console-0"}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  auto run = RunVm(cluster, {"web-console", "web-1"});
  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_THAT(run.out, HasSubstr("Successfully created a new WebConsoleRequest 'web-1.console-0' in namespace "
                                 "'default'\nWaiting for the above WebConsoleRequest to be processed...\n"));
}

}  // namespace
}  // namespace orx::e2e
