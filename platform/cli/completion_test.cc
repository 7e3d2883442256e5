/*
 * Runs command lines in-process against a small command tree and compares what lands in its
 * captured output and error streams. Most requests go through Execute, which first adds the
 * default help and completion commands and then hands the line to the completion code; one test
 * calls that code directly. The scripts are compared and searched as text, with no shell started.
 * Trees are not reused between command lines, because Execute adds commands to a tree and parsing
 * may leave flag values behind.
 */
#include "platform/cli/completion.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace orx::cli {
namespace {

// The completion function captures `this` and the root holds pointers to the two streams, so an
// App must stay where it was built: the tests keep it as a local and do not copy it.
struct App {
  CommandPtr root = Command::New("vm");
  CommandPtr console = Command::New("web-console");
  CommandPtr docs = Command::New("generate-docs");
  std::vector<Args> seen;  // the arguments the completion function was given
  std::ostringstream out, err;

  App() {
    // The completer ignores the partial word and returns all three values, so any narrowing the
    // tests see is done by the caller: for "1" the answer holds "1" and "12" but not "2".
    root->PersistentFlags().Int32Var(nullptr, "verbose", "", 0, "Sets the log level").complete_value =
        [](const std::string&) {
          return std::vector<std::string>{"1", "2\tmore", "12"};
        };
    // Two lines on purpose: a candidate's description must stop at the first.
    console->short_help = "Access a VM's web console.\nMore text.";
    console->run = [](Command&, const Args&) -> errors::Status { return {}; };
    console->Flags().BoolVar(nullptr, "short", "s", false, "Output the result in a shorter message");
    // Unlike the flag's completer, this one filters by itself. It also records the arguments of
    // each call, so a test can check both what it was given and how often it ran.
    console->valid_args_function = [this](Command&, const Args& args, const std::string& partial) {
      seen.push_back(args);
      std::vector<std::string> names;
      for (std::string n : {"vm-a", "vm-b", "other"}) {
        if (n.starts_with(partial)) names.push_back(n + "\tvirtual machine");
      }
      return names;
    };
    // Hidden, so not offered at the root, but still completed once typed. It has no completion
    // function and its flag no completer, which is the case where the shell falls back to files
    // (":0").
    docs->hidden = true;
    docs->run = console->run;
    docs->Flags().StringVar(nullptr, "docs-dir", "d", "docs", "destination");
    root->AddCommand(console);
    root->AddCommand(docs);
    root->SetOut(&out);
    root->SetErr(&err);
  }
};

// The whole output is compared, so a stray line fails a case too. In "--verbose=1" the partial is
// the entire word, so the flag's name is put back before each value: "--verbose=1" and
// "--verbose=12". After "--" a lone dash is a positional argument; no machine name starts with it,
// so only ":4" is left. A request without a partial word is answered like one with an empty one.
TEST(CompletionTest, AnswersWithCandidatesAndADirective) {
  struct Case {
    Args argv;
    std::string out;
  } cases[] = {
      // Subcommands: available ones and help, never hidden ones; the first line of the short help.
      {{"__complete", ""}, "help\tHelp about any command\nweb-console\tAccess a VM's web console.\n:4\n"},
      {{"__complete", "we"}, "web-console\tAccess a VM's web console.\n:4\n"},
      {{"__completeNoDesc", "we"}, "web-console\n:4\n"},
      {{"__complete", "--verbose", "2", "we"}, "web-console\tAccess a VM's web console.\n:4\n"},
      // Flags, local and inherited, with shorthands only for a lone dash.
      {{"__complete", "web-console", "--"},
       "--help\thelp for web-console\n--short\tOutput the result in a shorter message\n"
       "--verbose\tSets the log level\n:4\n"},
      {{"__complete", "web-console", "-"},
       "--help\thelp for web-console\n-h\thelp for web-console\n"
       "--short\tOutput the result in a shorter message\n-s\tOutput the result in a shorter message\n"
       "--verbose\tSets the log level\n:4\n"},
      {{"__complete", "web-console", "--short", "--s"}, ":4\n"},  // given already
      // Positional arguments through the command's function.
      {{"__complete", "web-console", "vm"}, "vm-a\tvirtual machine\nvm-b\tvirtual machine\n:4\n"},
      {{"__complete", "web-console", "--", "-"}, ":4\n"},
      // A flag's value: the shell completes files.
      {{"__complete", "generate-docs", "--docs-dir", ""}, ":0\n"},
      {{"__complete", "generate-docs", "-d", "x"}, ":0\n"},
      {{"__complete", "generate-docs", "--docs-dir=o"}, ":0\n"},
      // A flag that completes its values: they, filtered by the partial one, and never files.
      {{"__complete", "web-console", "--verbose", ""}, "1\n2\tmore\n12\n:4\n"},
      {{"__complete", "--verbose", "1"}, "1\n12\n:4\n"},
      {{"__complete", "--verbose=1"}, "--verbose=1\n--verbose=12\n:4\n"},
      {{"__complete", "web-console", "--verbose", "7"}, ":4\n"},
      // Hidden commands still complete below themselves; no function means files.
      {{"__complete", "generate-docs", ""}, ":0\n"},
      {{"__complete", "completion", ""},
       "bash\tGenerate the autocompletion script for bash\n"
       "fish\tGenerate the autocompletion script for fish\n"
       "powershell\tGenerate the autocompletion script for powershell\n"
       "zsh\tGenerate the autocompletion script for zsh\n:4\n"},
      {{"__complete", "help", "web"}, "web-console\tAccess a VM's web console.\n:4\n"},
      {{"__complete", "web-console", "--bogus", "x", ""}, ":1\n"},
      {{"__complete"}, "help\tHelp about any command\nweb-console\tAccess a VM's web console.\n:4\n"},
  };
  for (const auto& c : cases) {
    App app;
    // Execute succeeds even where the answer is ":1": a failed completion is told by the
    // directive, not by the status.
    ASSERT_TRUE(app.root->Execute(c.argv)) << ::testing::PrintToString(c.argv);
    EXPECT_EQ(app.out.str(), c.out) << ::testing::PrintToString(c.argv);
    EXPECT_TRUE(app.err.str().find("Completion ended with directive: ") != std::string::npos);
  }
}

// kubectl offers -h and --help for its plugins itself; offered again, they would show twice.
TEST(CompletionTest, LeavesTheHelpFlagToAHostThatOffersIt) {
  App app;
  app.root->annotations[kHostCompletesHelpAnnotation] = "true";
  // Called without Execute, so the default commands are not added. Against the same request in the
  // table above, just the --help and -h lines are gone.
  RunCompletionRequest(*app.root, {"__complete", "web-console", "-"});
  EXPECT_EQ(app.out.str(),
            "--short\tOutput the result in a shorter message\n-s\tOutput the result in a shorter message\n"
            "--verbose\tSets the log level\n:4\n");
}

TEST(CompletionTest, GivesTheFunctionThePositionalArgumentsAndNamesTheDirective) {
  App app;
  // "--verbose 3" and "-s" are flags and "o" is the partial word, so "vm-a" alone reaches the
  // function. 3 is accepted although the completer does not offer it: its values are suggestions,
  // not a check.
  ASSERT_TRUE(app.root->Execute({"__complete", "--verbose", "3", "web-console", "vm-a", "-s", "o"}));
  EXPECT_EQ(app.out.str(), "other\tvirtual machine\n:4\n");
  ASSERT_EQ(app.seen.size(), 1u);
  EXPECT_EQ(app.seen[0], Args{"vm-a"});
  EXPECT_EQ(app.err.str(), "Completion ended with directive: NoFileComp\n");

  App bad;
  // "x" is no number, so parsing the words before the partial one fails. The reason goes to the
  // error stream, which leaves standard output to the protocol.
  ASSERT_TRUE(bad.root->Execute({"__complete", "web-console", "--verbose", "x", ""}));
  EXPECT_EQ(bad.err.str(),
            "Error while parsing flags: invalid argument \"x\" for \"--verbose\" flag: not a number\n"
            "Completion ended with directive: Error\n");
}

TEST(CompletionTest, RunsNoHookAndNoCommand) {
  App app;
  bool hooked = false;
  // A normal run would reach this hook: ExecuteFound climbs from the command to the nearest
  // ancestor that has one, and here that is the root.
  app.root->persistent_pre_run = [&](Command&, const Args&) -> errors::Status {
    hooked = true;
    return {};
  };
  // ExecuteFound prints the deprecation notice on the output stream, where a shell would read it
  // as a candidate.
  app.console->deprecated = "gone";
  ASSERT_TRUE(app.root->Execute({"__complete", "web-console", ""}));
  EXPECT_FALSE(hooked);
  EXPECT_EQ(app.out.str().find("deprecated"), std::string::npos);
}

TEST(CompletionTest, CompletionCommandPrintsScripts) {
  for (std::string shell : {"bash", "zsh", "fish", "powershell"}) {
    App app;
    ASSERT_TRUE(app.root->Execute({"completion", shell})) << shell;
    const std::string script = app.out.str();
    // Without the flag, descriptions are on, and the name is the root's own because no annotation
    // is set.
    EXPECT_EQ(script, CompletionScript(shell, "vm", true)) << shell;
    EXPECT_NE(script.find("__complete"), std::string::npos) << shell;
    EXPECT_FALSE(std::regex_search(script, std::regex("@[A-Z]+@"))) << shell;  // all filled in

    App plain;
    ASSERT_TRUE(plain.root->Execute({"completion", shell, "--no-descriptions"}));
    EXPECT_NE(plain.out.str().find("__completeNoDesc"), std::string::npos) << shell;
  }
  App app;
  // A mistyped shell is an error with suggestions, not an empty script; CompletionScript itself
  // answers an unknown shell with an empty string, as the last check shows.
  auto status = app.root->Execute({"completion", "bsh"});
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(),
            "unknown command \"bsh\" for \"vm completion\"\n\nDid you mean this?\n\tbash\n\tfish\n\tzsh\n");
  EXPECT_FALSE(app.root->Execute({"completion", "bash", "extra"}));
  EXPECT_EQ(CompletionScript("tcsh", "vm", true), "");
}

TEST(CompletionTest, ScriptsAreForTheProgramNameTheRootCarries) {
  App app;
  // The root is still named "vm"; the annotation alone changes the script.
  app.root->annotations[kProgramNameAnnotation] = "kubectl-vm";
  ASSERT_TRUE(app.root->Execute({"completion", "bash"}));
  EXPECT_EQ(app.out.str(), CompletionScript("bash", "kubectl-vm", true));
}

// The candidates of a flag's value may depend on the flags before it on the line, as a
// namespace depends on the context.
TEST(CompletionTest, ValueCompletersSeeTheFlagsBeforeThem) {
  const struct {
    Args argv;
    std::string out;
  } cases[] = {
      {{"__complete", "--context", "prod", "web-console", "-n", ""}, "prod-a\nprod-b\n:4\n"},
      {{"__complete", "web-console", "--context=dev", "--namespace", "dev-a"}, "dev-a\n:4\n"},
      {{"__complete", "web-console", "-n", ""}, "none-a\nnone-b\n:4\n"},
  };
  for (const auto& c : cases) {
    App app;
    // Declared inside the loop, so each case starts with an empty context. The flag writes into
    // it, and the completer reads it through the reference at the moment it is called.
    std::string context;
    app.root->PersistentFlags().StringVar(&context, "context", "", "", "context");
    app.root->PersistentFlags().StringVar(nullptr, "namespace", "n", "", "namespace").complete_value =
        [&context](const std::string&) {
          // For "--context prod" the variable must hold "prod" by now, giving "prod-a" and
          // "prod-b"; were the earlier flags not parsed first, the answer would be "none-a" and
          // "none-b". In the second case both dev names are returned and the partial "dev-a"
          // leaves one.
          const std::string prefix = context.empty() ? "none" : context;
          return std::vector<std::string>{prefix + "-a", prefix + "-b"};
        };
    ASSERT_TRUE(app.root->Execute(c.argv));
    EXPECT_EQ(app.out.str(), c.out) << ::testing::PrintToString(c.argv);
  }
}

TEST(CompletionTest, ScriptsQuoteAnOddProgramName) {
  // One name takes two forms: the quote becomes an underscore in the function's name, but must
  // survive in the word given to `complete`, or the shell would register another command.
  const std::string script = CompletionScript("bash", "my'vm", true);
  EXPECT_NE(script.find("_my_vm_complete()"), std::string::npos);
  EXPECT_NE(script.find("complete -o default -F _my_vm_complete 'my'\\''vm'\n"), std::string::npos);
}

}  // namespace
}  // namespace orx::cli
