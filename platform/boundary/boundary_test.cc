// What code below the entry sees of the running process: exactly what its boundary hands it.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/boundary/environment.h"
#include "platform/boundary/process.h"
#include "tests/support/scoped_env.h"

namespace orx::boundary {
namespace {

// What HomeDir should answer when HOME gives nothing, looked up for the same real user id. A user
// without an entry gives an empty string, which HomeDir returns then too.
std::string PasswordDatabaseHome() {
  const passwd* entry = ::getpwuid(::getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

// Puts ";" after the last item as well, so an empty list gives "" and {"A=", "B=b"} gives
// "A=;B=b;".
std::string Joined(const std::vector<std::string>& all) {
  std::string out;
  for (const auto& item : all) out += item + ";";
  return out;
}

TEST(Environment, AnswersFromItsOwnSourceAlone) {
  // Made before any case sets its variables, yet it sees them, because a running environment keeps
  // no copy and calls getenv on each question.
  const Environment real = Process::Real().env;
  const Environment fixed = Environment::FromMap({{"A", ""}, {"B", "b"}, {"C", "c"}, {"HOME", "/from/map"}});
  struct Case {
    const char* what;
    std::optional<std::string> real_home;  // HOME of the running process during the case
    // Several cases bind this to a temporary, which lives as long as the array only because Case
    // is an aggregate initialised with braces. A constructor would leave the reference dangling.
    const Environment& env;
    std::function<std::string(const Environment&)> ask;
    std::string want;
  } cases[] = {
      {"the running process's HOME", "/from/env", real, &Environment::HomeDir, "/from/env"},
      {"no HOME: the password database", std::nullopt, real, &Environment::HomeDir, PasswordDatabaseHome()},
      {"an empty HOME: the password database", "", real, &Environment::HomeDir, PasswordDatabaseHome()},
      {"a map's HOME", "/from/env", fixed, &Environment::HomeDir, "/from/map"},
      {"a map without HOME: no home", "/from/env", Environment::FromMap({}), &Environment::HomeDir, ""},
      {"a map's empty HOME stays empty", std::nullopt, Environment::FromMap({{"HOME", ""}}), &Environment::HomeDir, ""},
      {"no environment: no home", std::nullopt, Environment(), &Environment::HomeDir, ""},

      {"GetAny: the first set and not empty", "/h", fixed,
       [](auto& e) {
         // A is in the map but empty, so B answers before C is reached.
         return e.GetAny({"A", "B", "C"});
       },
       "b"},
      {"GetAny: in the order asked", "/h", fixed,
       [](auto& e) {
         // The map sorts B before C, so "c" shows that the order of the question decides.
         return e.GetAny({"C", "B"});
       },
       "c"},
      {"GetAny: unset and empty are passed over", "/h", fixed,
       [](auto& e) {
         return e.GetAny({"Z", "A"});
       },
       ""},
      {"GetAny: the running process's", "/h", real,
       [](auto& e) {
         // The loop below sets the first name to the empty string and the second to "real".
         return e.GetAny({"ORX_BOUNDARY_EMPTY", "ORX_BOUNDARY_PROBE"});
       },
       "real"},

      {"the running process's variable", "/h", real, [](auto& e) { return e.Get("ORX_BOUNDARY_PROBE"); }, "real"},
      {"a map: nothing of the running process", "/h", fixed,
       [](auto& e) { return e.Get("ORX_BOUNDARY_PROBE") + (e.IsSet("ORX_BOUNDARY_EMPTY") ? "set" : ""); }, ""},
      {"a map: all of it, and only it", "/h", fixed, [](auto& e) { return Joined(e.All()); },
       "A=;B=b;C=c;HOME=/from/map;"},
      {"no environment: nothing at all", "/h", Environment(),
       [](auto& e) { return Joined(e.All()) + e.Get("ORX_BOUNDARY_PROBE") + (e.IsSet("HOME") ? "HOME" : ""); }, ""},
  };
  // The variables are set anew for each case and must be in place before the question is asked.
  // Map cases get them too, so an answer leaking from the running process would show.
  for (const auto& c : cases) {
    testing::ScopedEnv running;
    running.Set("ORX_BOUNDARY_PROBE", "real");
    running.Set("ORX_BOUNDARY_EMPTY", "");
    running.Set("HOME", c.real_home);
    EXPECT_EQ(c.ask(c.env), c.want) << c.what;
  }
}

TEST(Process, OnlyRealHoldsTheRunningProcess) {
  testing::ScopedEnv running;
  running.Set("ORX_BOUNDARY_PROBE", "real");
  // Built while the probe variable is set, so an environment that read the running process would
  // not come out empty.
  const Process empty;
  EXPECT_TRUE(empty.env.All().empty());
  EXPECT_EQ(empty.in.fd, -1);
  EXPECT_EQ(empty.out.fd, -1);
  EXPECT_EQ(empty.err.fd, -1);
  EXPECT_FALSE(empty.now);
  EXPECT_FALSE(empty.monotonic);
  EXPECT_EQ(empty.host_tool, "");

  const Process real = Process::Real();
  EXPECT_EQ(real.env.Get("ORX_BOUNDARY_PROBE"), "real");
  EXPECT_EQ(Process::RealEnvironment().Get("ORX_BOUNDARY_PROBE"), "real");
  EXPECT_EQ(real.in.fd, 0);
  EXPECT_EQ(real.out.fd, 1);
  EXPECT_EQ(real.err.fd, 2);
  // Compared with isatty itself, since the test may run with or without a terminal.
  EXPECT_EQ(real.err.terminal, ::isatty(2) == 1);
  // Stops the test here if a clock is missing, because calling an empty std::function throws.
  ASSERT_TRUE(real.now && real.monotonic);
  const auto before = std::chrono::system_clock::now();
  EXPECT_GE(real.now(), before);
  EXPECT_EQ(real.host_tool, "orx");
}

}  // namespace
}  // namespace orx::boundary
