// The completion scripts in the shells themselves: commands, flags, flag values and the machine
// names of a development cluster.
#include <gmock/gmock.h>

#include "tests/e2e/e2e_helpers.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace orx::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The shell's path, or empty when it is not installed.
std::string Installed(const std::string& shell) {
  auto run = RunProgram(RunOptions({"sh", "-c", "command -v " + shell}));
  if (run.exit_code != 0) return "";
  return run.out.substr(0, run.out.find('\n'));
}

// The cluster's client environment with the build's programs first on PATH.
testsupport::EnvChanges ShellEnv(const DevCluster& cluster) {
  auto env = cluster.ClientEnv();
  std::string bin = BinPath("vm");
  bin.resize(bin.rfind('/'));
  env["PATH"] = bin + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
  env["COLUMNS"] = "80";
  return env;
}

class ShellCompletion : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(cluster.Start()) << cluster.ServerLog(); }
  DevCluster cluster{DevClusterOptions().Machines({{"web-1"}, {"web-2"}, {"db-1"}})};
};

// bash: the completion function for a command line, as the shell calls it; COMPREPLY, one a line.
std::string BashReply(const DevCluster& cluster, const std::string& line) {
  auto run = RunProgram(RunOptions({"bash", "--norc", "--noprofile", "-c",
                                    "source <(vm completion bash) || exit 9\n"
                                    "read -ra COMP_WORDS <<< \"$1\"\n"
                                    "[[ $1 == *' ' ]] && COMP_WORDS+=('')\n"
                                    "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
                                    "_vm_complete\n"
                                    "printf '%s\\n' \"${COMPREPLY[@]}\"\n",
                                    "bash", line})
                            .Env(ShellEnv(cluster)));
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  return run.out;
}

TEST_F(ShellCompletion, Bash) {
  // Machines with their power states, as every description is listed.
  EXPECT_EQ(BashReply(cluster, "vm web-console web-"), "web-1  (PoweredOn)\nweb-2  (PoweredOn)\n");
  EXPECT_EQ(BashReply(cluster, "vm web-console --verbose "), "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n");
  EXPECT_EQ(BashReply(cluster, "vm web-c"), "web-console\n");  // one candidate: no description
  // Several: each with its description, aligned, as other completion-aware tools show them.
  EXPECT_EQ(BashReply(cluster, "vm web-console --"),
            "--help     (help for web-console)\n"
            "--open     (Open the URL in the web browser ($BROWSER, else xdg-open))\n"
            "--output   (Print only the result, for scripts: url, json or yaml)\n"
            "--short    (Output the result in a shorter message)\n"
            "--timeout  (How long to wait for the cluster to hand out the console URL)\n"
            "--verbose  (Sets the log level between 0 to 9 for this command invocation.)\n");
}

// Names the cluster lists that are not object names never reach the command line: the shell
// would insert them as they are.
TEST(ShellCompletionOfOddNames, OnlyObjectNamesAreOffered) {
  DevCluster cluster(
      DevClusterOptions()
          .Machines({{"web-1"}})
          .Faults({"list-name:$(touch pwned)", "list-name:a b", "list-name:-rf", "list-name:web-\x1b]0;owned\x07",
                   "list-name:web-\xc2\x9b"
                   "2J",
                   "list-name:Web-2", "list-name:web-2.example"}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  auto run = RunVm(cluster, {"__complete", "web-console", ""});
  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_THAT(run.out, ::testing::MatchesRegex("web-1\tPoweredOn\nweb-2\\.example\tPoweredOn\n:[0-9]+\n"));
  EXPECT_EQ(BashReply(cluster, "vm web-console "), "web-1          (PoweredOn)\nweb-2.example  (PoweredOn)\n");
  EXPECT_EQ(BashReply(cluster, "vm web-console $("), "\n");  // no candidate
}

TEST_F(ShellCompletion, Fish) {
  if (Installed("fish").empty()) GTEST_SKIP() << "fish is not installed (scripts/install-deps --test installs it)";
  auto complete = [&](const std::string& line) {
    auto run =
        RunProgram(RunOptions({"fish", "--no-config", "-c", "vm completion fish | source; complete -C $argv[1]", line})
                       .Env(ShellEnv(cluster)));
    EXPECT_EQ(run.exit_code, 0) << run.Describe();
    return run.out;
  };
  EXPECT_EQ(complete("vm web-console "), "db-1\tPoweredOn\nweb-1\tPoweredOn\nweb-2\tPoweredOn\n");
  EXPECT_EQ(complete("vm --verbose "), "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n");
  EXPECT_EQ(complete("vm w"), "web-console\tAccess a VM's web console.\n");
  EXPECT_THAT(complete("vm web-console --"), HasSubstr("--short\tOutput the result in a shorter message\n"));
}

// zsh: an interactive shell on a pseudo-terminal with the completion system on; Tab is pressed
// and the screen is read.
TEST_F(ShellCompletion, Zsh) {
  const std::string zsh = Installed("zsh");
  if (zsh.empty()) GTEST_SKIP() << "zsh is not installed (scripts/install-deps --test installs it)";
  testsupport::TempDir home;
  ASSERT_TRUE(testsupport::WriteFile(home.Join(".zshrc"), "autoload -U compinit && compinit -u -d " +
                                                              home.Join("zcompdump") +
                                                              "\n"
                                                              "source <(vm completion zsh)\n"
                                                              "PROMPT='ready> '\n"));
  auto env = ShellEnv(cluster);
  env["ZDOTDIR"] = home.path();
  env["TERM"] = "xterm";
  testsupport::PtySession pty;
  auto pid = testsupport::Spawn(
      {{zsh, "-i"}, testsupport::BuildEnvironment(env, false), "", pty.slave(), pty.slave(), pty.slave(), pty.slave()});
  ASSERT_TRUE(pid) << pid.error().message();
  ASSERT_TRUE(pty.Expect("ready> ")) << pty.Screen();

  pty.Type("vm web-c\t");  // one candidate: inserted
  EXPECT_TRUE(pty.Expect("vm web-console")) << pty.Screen();
  pty.Type("web\t");  // two candidates: their common part, then the list
  EXPECT_TRUE(pty.Expect("web-")) << pty.Screen();
  pty.Type("\t");
  EXPECT_TRUE(pty.Expect("-- PoweredOn")) << pty.Screen();
  pty.Type("\x15");  // kill the line
  pty.Type("vm --verbose \t");
  EXPECT_TRUE(pty.Expect("0  1  2  3  4  5  6  7  8  9")) << pty.Screen();
  pty.Type(
      "\x15"
      "vm web-console --sh\t");
  EXPECT_TRUE(pty.Expect("--short")) << pty.Screen();
  pty.Type(
      "\x15"
      "exit\r");
  EXPECT_EQ(testsupport::WaitExit(*pid), 0) << pty.Screen();
  EXPECT_THAT(pty.Screen(), Not(HasSubstr("command not found")));
}

// The user's own kubeconfig names may hold blanks, quotes or "$": each shell inserts them quoted,
// and a name typed quoted is completed as the name it stands for.
class QuotedNames : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::WriteFile(home_.Join("kubeconfig"),
                                       "apiVersion: v1\nkind: Config\ncurrent-context: plain\n"
                                       "clusters: [{name: c, cluster: {server: \"https://127.0.0.1:1\"}}]\n"
                                       "users: [{name: u, user: {}}]\n"
                                       "contexts:\n"
                                       "  - {name: \"my context\", context: {cluster: c, user: u}}\n"
                                       "  - {name: \"$HOME\", context: {cluster: c, user: u}}\n"
                                       "  - {name: \"a'b\", context: {cluster: c, user: u}}\n"
                                       "  - {name: plain, context: {cluster: c, user: u}}\n"));
  }
  testsupport::EnvChanges Env() const {
    testsupport::EnvChanges env = {{"KUBECONFIG", home_.Join("kubeconfig")},
                                   {"HOME", home_.path()},
                                   {"PATH", plugin_.Path()},
                                   {"ZDOTDIR", home_.path()},
                                   {"TERM", "xterm"},
                                   {"COLUMNS", "80"}};
    return env;
  }
  // The bash completion function for these words, the last one being completed; COMPREPLY, one a line.
  std::string BashReply(const std::vector<std::string>& words) const {
    std::vector<std::string> argv = {"bash",
                                     "--norc",
                                     "--noprofile",
                                     "-c",
                                     "source <(kubectl-vm completion bash) || exit 9\n"
                                     "COMP_WORDS=(\"$@\")\n"
                                     "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
                                     "_kubectl_vm_complete\n"
                                     "printf '%s\\n' \"${COMPREPLY[@]}\"\n",
                                     "bash"};
    argv.insert(argv.end(), words.begin(), words.end());
    auto run = RunProgram(RunOptions(std::move(argv)).Env(Env()));
    EXPECT_EQ(run.exit_code, 0) << run.Describe();
    return run.out;
  }
  testsupport::TempDir home_;
  KubectlPluginDir plugin_;
};

TEST_F(QuotedNames, Bash) {
  EXPECT_EQ(BashReply({"kubectl-vm", "web-console", "--context", "my"}), "my\\ context\n");
  EXPECT_EQ(BashReply({"kubectl-vm", "web-console", "--context", "$"}), "\\$HOME\n");
  EXPECT_EQ(BashReply({"kubectl-vm", "web-console", "--context", "a"}), "a\\'b\n");
  // Typed with a backslash or in quotes, it is the same name; begun with a quote, readline
  // closes the quote itself.
  EXPECT_EQ(BashReply({"kubectl-vm", "web-console", "--context", "my\\ c"}), "my\\ context\n");
  EXPECT_EQ(BashReply({"kubectl-vm", "web-console", "--context", "\"my c"}), "my context\n");
  EXPECT_EQ(BashReply({"kubectl-vm", "web-console", "--context", "pl"}), "plain\n");
}

TEST_F(QuotedNames, Zsh) {
  const std::string zsh = Installed("zsh");
  if (zsh.empty()) GTEST_SKIP() << "zsh is not installed (scripts/install-deps --test installs it)";
  ASSERT_TRUE(testsupport::WriteFile(home_.Join(".zshrc"), "autoload -U compinit && compinit -u -d " +
                                                               home_.Join("zcompdump") +
                                                               "\nsource <(kubectl-vm completion zsh)\n"
                                                               "PROMPT='ready> '\n"));
  testsupport::PtySession pty;
  auto pid = testsupport::Spawn({{zsh, "-i"},
                                 testsupport::BuildEnvironment(Env(), false),
                                 "",
                                 pty.slave(),
                                 pty.slave(),
                                 pty.slave(),
                                 pty.slave()});
  ASSERT_TRUE(pid) << pid.error().message();
  ASSERT_TRUE(pty.Expect("ready> ")) << pty.Screen();
  pty.Type("kubectl-vm web-console --context my\\ \t");
  EXPECT_TRUE(pty.Expect("--context my\\ context")) << pty.Screen();
  pty.Type("\x15kubectl-vm web-console --context a\t");
  EXPECT_TRUE(pty.Expect("--context a\\'b")) << pty.Screen();
  pty.Type("\x15kubectl-vm web-console --context \\$\t");
  EXPECT_TRUE(pty.Expect("--context \\$HOME")) << pty.Screen();
  pty.Type(
      "\x15"
      "exit\r");
  EXPECT_EQ(testsupport::WaitExit(*pid), 0) << pty.Screen();
}

// fish quotes what it inserts by itself; the script must read the typed word as fish means it.
TEST_F(QuotedNames, Fish) {
  if (Installed("fish").empty()) GTEST_SKIP() << "fish is not installed (scripts/install-deps --test installs it)";
  auto complete = [&](const std::string& line) {
    auto run = RunProgram(
        RunOptions({"fish", "--no-config", "-c", "kubectl-vm completion fish | source; complete -C $argv[1]", line})
            .Env(Env()));
    EXPECT_EQ(run.exit_code, 0) << run.Describe();
    return run.out;
  };
  EXPECT_EQ(complete("kubectl-vm web-console --context my\\ c"), "my context\n");
  EXPECT_EQ(complete("kubectl-vm web-console --context \\$"), "$HOME\n");
  EXPECT_EQ(complete("kubectl-vm web-console --context 'a"), "a'b\n");
}

}  // namespace
}  // namespace orx::e2e
