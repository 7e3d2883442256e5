// What a kubectl user does by habit, through the real kubectl: -v, -o for scripts, help in
// kubectl's shape, a machine looked for in the wrong namespace, and a wait that does not end well.
// Every text speaks of kubectl vm.
#include <gmock/gmock.h>

#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "tests/e2e/e2e_helpers.h"

namespace orx::e2e {
namespace {

using ::testing::ContainsRegex;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

// Runs the client's kubectl plugin with the arguments a kubectl user would type and checks exit
// code, both streams and the wording. Most situations are rows of kCases, which one loop runs
// against one of two clusters that differ in whether machines may be listed across namespaces. The
// table is built from the two strings here during static initialization, which follows the order
// of definition, so they must stay above it. Completion has its own test because its output is
// counted per flag, and the wait limit has one because it also covers the vm program.
const std::string kOptionsLine =
    "Use \"kubectl vm options\" for a list of global command-line options (applies to all commands).\n";
const std::string kUsageHint = "[i] Run 'kubectl vm --help' for usage\n";

// The cluster of a user whose token may use three namespaces and list machines across all of
// them; db-1 stands in "dev", app-1 in both "dev" and "test".
DevClusterOptions Namespaces(bool cluster_wide_list) {
  // Each fault hits a different moment of the run: slow-1 gets its request created but never
  // answered, while locked-1 is refused when the client starts to watch. The empty braces in the
  // last three rows mean no faults and are needed to reach the fourth field, the namespace.
  auto options = DevClusterOptions()
                     .Machines({{"web-1"},
                                {"slow-1", "PoweredOn", {"no-answer"}},
                                {"locked-1", "PoweredOn", {"watch:403"}},
                                {"db-1", "PoweredOn", {}, "dev"},
                                {"app-1", "PoweredOn", {}, "dev"},
                                {"app-1", "PoweredOn", {}, "test"}})
                     .AllowedNamespaces({"default", "dev", "test"});
  // Without the argument, a search for a machine elsewhere is refused, and the hint can only tell
  // the user how to look for it.
  if (cluster_wide_list) options.ExtraArgs({"--cluster-wide-list"});
  return options;
}

// "orx" as a word of the host tool ("orx vm", ORX_CONFIG, .config/orx/); the API group's name
// (vm.orx.dev) is the resource's own. Runs of 24 or more base64 characters are random material
// (keys, ciphertexts, tickets), in which the three letters turn up by chance.
bool NamesTheHostTool(const std::string& text) {
  // The group's name has to go first: in it "orx" stands between dots, which the last expression
  // takes for the borders of a word.
  std::string words = std::regex_replace(text, std::regex("vm\\.orx\\.dev"), "");
  // The space keeps the words on both sides of a removed run apart; joined, they could form or
  // hide a match.
  words = std::regex_replace(words, std::regex("[A-Za-z0-9+/=]{24,}"), " ");
  // Borders are anything but letters and digits, and case is ignored. ORX_CONFIG and .config/orx/
  // therefore match, while "orx" inside a longer word does not.
  return std::regex_search(words, std::regex("(^|[^A-Za-z0-9])orx($|[^A-Za-z0-9])", std::regex::icase));
}

// Made with the chained setters: Case("name", {"--help"}).Out("...").ErrEmpty().
struct Case {
  // In the initializers the names in parentheses mean the parameters, not the members they fill.
  Case(std::string name, std::vector<std::string> args) : name(std::move(name)), args(std::move(args)) {}
  // The comma assigns first and then yields the object, so calls can be chained. The reference is
  // to the temporary in the table's row, which lives until the row has been copied from it.
  Case& Fails() { return exit_code = 1, *this; }
  Case& Out(std::string re) { return out_re = std::move(re), *this; }
  // An empty expression is not the same as none: it demands that nothing was printed, while a row
  // that sets no expression leaves standard output unmatched.
  Case& NoOut() { return out_re = "", *this; }
  Case& Err(std::vector<std::string> parts) { return err_has = std::move(parts), *this; }
  Case& ErrEmpty() { return err_empty = true, *this; }
  Case& Refusing() { return refusing_cluster = true, *this; }

  std::string name;
  std::vector<std::string> args;  // after "kubectl vm"
  int exit_code = 0;
  std::optional<std::string> out_re;  // standard output must match it whole
  // Plain substrings, looked for one by one, so their order in the output is not checked.
  std::vector<std::string> err_has;
  bool err_empty = false;
  bool refusing_cluster = false;  // the cluster-wide list is refused
};

// Out takes a regular expression for the whole output, so dots, brackets and dollar signs are
// escaped there and (.|\n)* skips over any number of lines. Err takes literal text and needs no
// escapes. Where kOptionsLine becomes part of an expression, a backslash is put before its
// brackets and dots: "(applies" turns into "\(applies". Rows that fail with -o url or -o name
// style output also use NoOut, since a script reading standard output must not take a message for
// a result.
const Case kCases[] = {
    Case("root help", {"--help"})
        .Out("(.|\n)*Usage:\n  kubectl vm \\[command\\]\n(.|\n)*"
             "  options +Print the list of flags inherited by all commands\n"
             "  version +Print the version of kubectl vm\n"
             "  web-console +Access a VM's web console\\.\n(.|\n)*"
             "      --version   version for vm\n\n"
             "Use \"kubectl vm \\[command\\] --help\" for more information about a command\\.\n"
             "Use \"kubectl vm options\" for a list of global command-line options \\(applies to all commands\\)\\.\n")
        .ErrEmpty(),
    // The connection flags are not repeated here, and the examples show kubectl's habits.
    Case("command help", {"web-console", "--help"})
        .Out("(.|\n)*Usage:\n  kubectl vm web-console NAME \\[flags\\]\n\nExamples:\n"
             "(.|\n)* -n prod\n(.|\n)* --context staging\n(.|\n)*url=\\$\\(kubectl vm web-console web-1 -o url\\)\n"
             "(.|\n)* --open\n(.|\n)* -o json\n\nFlags:\n(  [^\n]+\n)+\n" +
             std::regex_replace(kOptionsLine, std::regex("[().]"), "\\$&"))
        .ErrEmpty(),
    Case("options", {"options"})
        .Out("The following options can be passed to any command:\n\n(.|\n)*"
             "  -n, --namespace string +The namespace of the virtual machine\n(.|\n)*"
             "  -v, --v int32 +[^\n]+\n      --verbose int32 +[^\n]+\n")
        .ErrEmpty(),
    Case("version flag", {"--version"}).Out("v[0-9][^\n]*\n").ErrEmpty(),
    Case("request trace at -v 6", {"web-console", "web-1", "-v", "6"})
        .Out("(Successfully[^\n]+\n){2}Waiting[^\n]+\nWebConsole URL: [^\n]+\nThis URL[^\n]+\n")
        .Err({"[i] GET https://127.0.0.1:",
              "/apis/vm.orx.dev/v1alpha2/namespaces/default/virtualmachines/web-1 200 OK in ",
              "[i] POST https://127.0.0.1:", "Executing web console request for VM \"web-1\"\n"}),
    Case("request trace at --v=6", {"--v=6", "web-console", "web-1", "--short"})
        .Out("Successfully posted[^\n]+\nWebConsole URL: [^\n]+\n")
        .Err({"/virtualmachines/web-1 200 OK in "}),
    Case("details on standard error", {"web-console", "web-1", "--short", "--verbose", "5"})
        .Out("Successfully posted a new WebConsoleRequest resource in K8s cluster\nWebConsole URL: https://[^\n]+\n")
        .Err({"Public key: -----BEGIN PUBLIC KEY-----\n", "Received a watch event of type:MODIFIED\n"}),
    Case("the URL alone", {"web-console", "web-1", "-o", "url"})
        .Out("https://127\\.0\\.0\\.1/vm/web-console\\?[^\n ]+\n")
        .ErrEmpty(),
    Case("the request's name", {"web-console", "web-1", "-o", "name"})
        .Out("virtualmachinewebconsolerequest\\.vm\\.orx\\.dev/web-1-[a-z0-9]{5}\n")
        .ErrEmpty(),
    Case("machine in another namespace", {"web-console", "db-1"})
        .Fails()
        .NoOut()
        .Err({"\nError: requested target VM not found: default/db-1\n"
              "[i] db-1 is in namespace \"dev\": add -n dev\n" +
              kUsageHint}),
    Case("machine in several namespaces", {"web-console", "app-1", "-o", "url"})
        .Fails()
        .NoOut()
        .Err({"Error: requested target VM not found: default/app-1\n"
              "[i] app-1 is in the namespaces \"dev\", \"test\": add -n with the one you mean\n" +
              kUsageHint}),
    Case("cluster-wide list refused", {"web-console", "db-1"})
        .Fails()
        .NoOut()
        .Err({"\nError: requested target VM not found: default/db-1\n"
              "[i] To find db-1 in another namespace: kubectl get virtualmachines -A\n" +
              kUsageHint})
        .Refusing(),
    Case("watch refused", {"web-console", "locked-1", "--short"})
        .Fails()
        .Err({"[i] The API server does not allow user \"devcluster-user\" to watch "
              "virtualmachinewebconsolerequests.vm.orx.dev in namespace \"default\": ask for a role that allows "
              "it there, or use another namespace\n" +
              kUsageHint}),
    Case("no answer within --timeout", {"web-console", "slow-1", "--timeout", "2s", "-o", "url"})
        .Fails()
        .NoOut()
        .Err({"Error: timed out waiting for WebConsoleRequest slow-1-",
              "[i] The console controller of the cluster did not process the request within 2s (--timeout sets "
              "the wait); its state: kubectl get virtualmachinewebconsolerequests slow-1-"}),
    Case("watch ended by --request-timeout", {"web-console", "slow-1", "--request-timeout", "1s"})
        .Fails()
        .Err({"ended before it was processed: --request-timeout 1s ended it\n",
              "[i] --request-timeout 1s limits every request, the watch for the answer too: leave it out, or make "
              "it longer than --timeout (2m0s)\n"}),
    Case("zero --timeout", {"web-console", "web-1", "--timeout", "0"})
        .Fails()
        .NoOut()
        .Err({"Error: invalid argument \"0\" for \"--timeout\" flag: the wait must be longer than 0s\n" + kUsageHint}),
    Case("negative --timeout", {"web-console", "web-1", "--timeout=-5s"})
        .Fails()
        .NoOut()
        .Err({"Error: invalid argument \"-5s\" for \"--timeout\" flag: the wait must be longer than 0s\n"}),
};

TEST(KubectlHabits, EachSpeaksOfKubectlVm) {
  if (!HaveKubectl()) GTEST_SKIP() << "kubectl is not installed (scripts/install-deps --test installs it)";
  // Both clusters serve the whole table, so a row must not rely on being the first to create a
  // request.
  DevCluster cluster(Namespaces(true));
  DevCluster refusing(Namespaces(false));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  ASSERT_TRUE(refusing.Start()) << refusing.ServerLog();
  KubectlPluginDir plugin;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A copy for this row. PATH is replaced so that kubectl finds the plugin, and ORX_CONFIG is
    // passed without a value, as a kubectl user has no such file.
    auto env = (c.refusing_cluster ? refusing : cluster).ClientEnv();
    env["PATH"] = plugin.Path();
    env["ORX_CONFIG"] = std::nullopt;
    std::vector<std::string> argv = {"kubectl", "vm"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // Far above the waits of 1s and 2s in the table, yet below the 2m0s that --timeout has by
    // default, so a row whose limit is ignored is caught here.
    auto run = RunProgram(RunOptions(argv).Env(env).Timeout(std::chrono::seconds(60)));
    // Checked before the exit code, which says little about a run that was stopped. Both checks
    // end the test; the ones on the texts below let the remaining rows run.
    ASSERT_FALSE(run.timed_out) << run.Describe();
    ASSERT_EQ(run.exit_code, c.exit_code) << run.Describe();
    // Asks whether an expression was set, not whether it is empty: after NoOut it holds "" and the
    // match is made.
    if (c.out_re) {
      EXPECT_THAT(run.out, MatchesRegex(*c.out_re)) << run.Describe();
    }
    for (const auto& part : c.err_has) EXPECT_THAT(run.err, HasSubstr(part)) << run.Describe();
    if (c.err_empty) {
      EXPECT_EQ(run.err, "");
    }
    // The streams are joined so that help, results, traces and errors are all held to the same
    // wording.
    EXPECT_FALSE(NamesTheHostTool(run.out + run.err)) << run.Describe();
  }
}

// kubectl offers -h and --help for a plugin itself: through kubectl each flag comes once. (Some
// kubectl releases leave them out; none offers them twice.)
TEST(KubectlHabits, CompletionOffersEachFlagOnce) {
  if (!HaveKubectl()) GTEST_SKIP() << "kubectl is not installed (scripts/install-deps --test installs it)";
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  KubectlPluginDir plugin;
  auto env = cluster.ClientEnv();
  env["PATH"] = plugin.Path();
  // A single dash asks for short and long flags, two dashes for long ones only. The first element
  // spells out its type, as the loop could not deduce one from braces alone.
  for (const std::vector<std::string>& line : {std::vector<std::string>{"web-console", "-"}, {"web-console", "--"}}) {
    std::vector<std::string> argv = {"kubectl", "__complete", "vm"};
    argv.insert(argv.end(), line.begin(), line.end());
    auto run = RunProgram(RunOptions(argv).Env(env));
    ASSERT_EQ(run.exit_code, 0) << run.Describe();
    std::map<std::string, int> seen;
    std::istringstream lines(run.out);
    // A line is a flag, a tab and its description; the part before the tab is the key. Without a
    // tab, find gives npos and substr keeps the whole line, so the closing directive line is
    // counted as well.
    for (std::string l; std::getline(lines, l);) ++seen[l.substr(0, l.find('\t'))];
    // This loop has to come before the lookups below: reading an absent key through [] adds it
    // with a count of 0, which would fail here.
    for (const auto& [flag, count] : seen) EXPECT_EQ(count, 1) << flag << "\n" << run.out;
    EXPECT_LE(seen["--help"], 1) << run.out;
    for (const char* flag : {"--namespace", "--timeout", "--v", "--verbose"}) {
      // Exactly one, so a flag that is not offered fails too, with a count of 0.
      EXPECT_EQ(seen[flag], 1) << flag << "\n" << run.out;
    }
  }
}

// --timeout bounds the wait in both modes: ignored, the 120 s wait would outlast the run's limit.
TEST(KubectlHabits, TimeoutBoundsTheWaitInBothModes) {
  DevCluster cluster(DevClusterOptions().Machines({{"slow-1", "PoweredOn", {"no-answer"}}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  KubectlPluginDir plugin;
  // The plugin's link is started directly, so this test needs no kubectl and is not skipped
  // without it.
  for (const std::string& program : {BinPath("vm"), plugin.dir.Join("kubectl-vm")}) {
    auto run = RunProgram(RunOptions({program, "web-console", "slow-1", "--timeout", "2s"})
                              .Env(cluster.ClientEnv())
                              .Timeout(std::chrono::seconds(60)));
    ASSERT_FALSE(run.timed_out) << program;
    EXPECT_EQ(run.exit_code, 1) << run.Describe();
    // Five random characters end the request's name, so both places match a pattern. The hint
    // repeats the 2s given on the command line and ends in a command that can be run as it stands,
    // with name and namespace filled in.
    EXPECT_THAT(run.err, ContainsRegex("\nError: timed out waiting for WebConsoleRequest slow-1-[a-z0-9]{5} to be "
                                       "processed\n\\[i\\] The console controller of the cluster did not process the "
                                       "request within 2s \\(--timeout sets the wait\\); its state: kubectl get "
                                       "virtualmachinewebconsolerequests slow-1-[a-z0-9]{5} -n default -o yaml\n"))
        << run.Describe();
  }
}

}  // namespace
}  // namespace orx::e2e
