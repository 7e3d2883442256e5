/*
 * Runs whole command lines through a small command tree and checks what ran, what was printed and
 * on which stream. The callbacks of the tree append to a log, and Run hands the words to the root,
 * so a test reads the log, the bound variables and the two captured streams afterwards. A test
 * that needs another setup changes fields on the tree between construction and Run. The last test
 * mostly leaves execution aside and drives the usage templates directly.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/cli/command.h"
#include "platform/cli/template.h"

namespace orx::cli {
namespace {

// A small plugin-like tree: root "vm" with a persistent --verbose, a runnable "web-console"
// needing one argument, and a "group" with a runnable "leaf" that has its own hook.
struct App {
  CommandPtr root = Command::New("vm");
  CommandPtr console = Command::New("web-console");
  CommandPtr group = Command::New("group");
  CommandPtr leaf = Command::New("leaf");
  std::int32_t verbose = 0;
  bool short_output = false;
  std::vector<std::string> calls;  // what ran, in order
  std::ostringstream out, err;

  // The callbacks capture this, and the flags and streams are given addresses of members, so an
  // App has to stay where it was built; a moved one would still log into the old object.
  App() {
    root->short_help = "VM plugin";
    root->PersistentFlags().Int32Var(&verbose, "verbose", "", 0, "Sets the log level");
    root->persistent_pre_run = [this](Command& cmd, const Args& args) -> errors::Status {
      // The hook asks the command it is given, not the root where the flag was defined. That works
      // because parsing has merged the persistent flag into that command's set; GetInt32 fails for
      // a name the set lacks.
      auto level = cmd.Flags().GetInt32("verbose");
      if (!level) return errors::Fail(level.error());
      calls.push_back("root-hook " + cmd.Name() + " " + std::to_string(*level) + " " + std::to_string(args.size()));
      return {};
    };
    console->short_help = "Access a VM's web console.";
    console->example = "vm web-console <VM_NAME>";
    console->args = MinimumNArgs(1);
    console->Flags().BoolVar(&short_output, "short", "", false, "Output the result in a shorter message");
    // front() needs at least one argument, which MinimumNArgs(1) ensures before run is called. The
    // call is logged before "bad" is turned into an error, so a failing run still leaves its
    // trace.
    console->run = [this](Command&, const Args& args) -> errors::Status {
      calls.push_back("run " + args.front());
      if (args.front() == "bad") return errors::Fail("no such vm");
      return {};
    };
    group->short_help = "A group";
    leaf->short_help = "A leaf";
    leaf->persistent_pre_run = [this](Command&, const Args&) -> errors::Status {
      calls.push_back("leaf-hook");
      return {};
    };
    leaf->run = [this](Command&, const Args&) -> errors::Status {
      calls.push_back("run leaf");
      return {};
    };
    group->AddCommand(leaf);
    root->AddCommand(console);
    root->AddCommand(group);
    // Only the root gets the streams. The tests also expect the output of the commands below it
    // here, so those must write to the root's streams.
    root->SetOut(&out);
    root->SetErr(&err);
  }

  errors::Status Run(const Args& argv) { return root->Execute(argv); }
};

TEST(ExecuteTest, ParsesThenChecksArgumentsThenRunsTheNearestHookThenTheCommand) {
  App app;
  // "5" is taken as the value of --verbose, which leaves vm1 as the one argument, hence the log
  // entry "web-console 5 1". --short is still read as a flag although it follows the argument.
  ASSERT_TRUE(app.Run({"web-console", "--verbose", "5", "vm1", "--short"}));
  EXPECT_EQ(app.calls, (std::vector<std::string>{"root-hook web-console 5 1", "run vm1"}));
  EXPECT_TRUE(app.short_output);
  EXPECT_EQ(app.verbose, 5);
  EXPECT_EQ(app.out.str(), "");
  EXPECT_EQ(app.err.str(), "");

  // A fresh App, because the log and the bound variables keep their contents from one run to the
  // next.
  App nested;
  ASSERT_TRUE(nested.Run({"--verbose=2", "group", "leaf"}));
  EXPECT_EQ(nested.calls, (std::vector<std::string>{"leaf-hook", "run leaf"}));  // only the nearest
}

TEST(ExecuteTest, FailuresPrintTheErrorAndTheUsageUnlessSilenced) {
  // ran_hook tells the stages apart: a flag error or a wrong argument count stops before the hook,
  // while "bad" fails inside run, after the hook has logged.
  struct Case {
    Args argv;
    bool silence_usage;
    std::string error;
    bool ran_hook;
  } cases[] = {
      {{"web-console"}, false, "requires at least 1 arg(s), only received 0", false},
      {{"web-console"}, true, "requires at least 1 arg(s), only received 0", false},
      {{"web-console", "--bogus", "vm1"}, false, "unknown flag: --bogus", false},
      {{"web-console", "--verbose", "abc", "vm1"},
       false,
       "invalid argument \"abc\" for \"--verbose\" flag: not a number",
       false},
      {{"web-console", "bad"}, false, "no such vm", true},
      {{"web-console", "bad"}, true, "no such vm", true},
  };
  for (const auto& c : cases) {
    App app;
    app.console->silence_usage = c.silence_usage;
    auto status = app.Run(c.argv);
    const std::string label = ::testing::PrintToString(c.argv);
    // This must stop the test on success, since the next line reads the error of the status.
    ASSERT_FALSE(status) << label;
    EXPECT_EQ(status.error().message(), c.error) << label;
    const std::string err = app.err.str();
    EXPECT_TRUE(err.starts_with("Error: " + c.error + "\n")) << label << err;
    const bool has_usage = err.find("Usage:\n  vm web-console [flags]\n") != std::string::npos;
    EXPECT_EQ(has_usage, !c.silence_usage) << label << err;
    EXPECT_EQ(app.out.str(), "") << label;
    // The empty check has to come first, as calls[0] does not exist when the failure came before
    // the hook.
    EXPECT_EQ(!app.calls.empty() && app.calls[0].starts_with("root-hook"), c.ran_hook) << label;
  }
}

TEST(ExecuteTest, SilencingOnAnAncestorCountsAndErrorsCanBeSilencedToo) {
  App app;
  // Both switches are set on the root while web-console is the command that fails for want of an
  // argument. The failure still reaches the caller through the returned status; only the printing
  // stops.
  app.root->silence_usage = true;
  app.root->silence_errors = true;
  EXPECT_FALSE(app.Run({"web-console"}));
  EXPECT_EQ(app.err.str(), "");
}

TEST(ExecuteTest, UnknownCommandsFailWithSuggestions) {
  App app;
  auto status = app.Run({"web-consol", "vm1"});
  ASSERT_FALSE(status);
  // The suggestion is part of the error message itself, so a caller that prints the status shows
  // it too.
  EXPECT_EQ(status.error().message(),
            "unknown command \"web-consol\" for \"vm\"\n\nDid you mean this?\n\tweb-console\n");
  EXPECT_TRUE(app.err.str().starts_with("Error: unknown command \"web-consol\" for \"vm\"\n\nDid"));
  EXPECT_TRUE(app.calls.empty());

  App below;  // a command that cannot run does not take a stray word for an argument
  // The search gets as far as group, so the message names the path "vm group" and the suggestion
  // comes from the children of group.
  status = below.Run({"group", "lef"});
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "unknown command \"lef\" for \"vm group\"\n\nDid you mean this?\n\tleaf\n");

  App dashes;  // "--" does not turn a stray word at the top into an argument
  EXPECT_FALSE(dashes.Run({"--", "web-console"}));
}

TEST(ExecuteTest, HelpGoesToTheOutputStreamAndSucceeds) {
  // The App never defines --help, yet it is listed. Each flag section aligns its own column: "
  // --short" is 13 characters and "  -h, --help" is 12, so with a gap of 3 the help line gets 4
  // blanks. --verbose comes from the root and therefore stands under the global flags.
  const std::string console_help =
      "Access a VM's web console.\n\n"
      "Usage:\n  vm web-console [flags]\n\n"
      "Examples:\nvm web-console <VM_NAME>\n\n"
      "Flags:\n"
      "  -h, --help    help for web-console\n"
      "      --short   Output the result in a shorter message\n\n"
      "Global Flags:\n"
      "      --verbose int32   Sets the log level\n";
  // Asking through the help command runs the root hook with that command as its subject: name
  // "help", level 0 and one argument, the topic.
  struct Case {
    Args argv;
    std::vector<std::string> calls;
  } cases[] = {
      {{"web-console", "-h"}, {}},  // the help flag runs neither hook nor command
      {{"web-console", "--help", "--short"}, {}},
      {{"help", "web-console"}, {"root-hook help 0 1"}},  // the help command is a command
  };
  for (const auto& c : cases) {
    App app;
    ASSERT_TRUE(app.Run(c.argv)) << ::testing::PrintToString(c.argv);
    EXPECT_EQ(app.out.str(), console_help) << ::testing::PrintToString(c.argv);
    EXPECT_EQ(app.err.str(), "");
    EXPECT_EQ(app.calls, c.calls);
  }
}

// A root with a version answers --version, as the version command would, and lists the flag; a
// root without one has no such flag.
TEST(ExecuteTest, RootWithAVersionPrintsItForTheVersionFlag) {
  App app;
  app.root->version = "v1.2.3";
  ASSERT_TRUE(app.Run({"--version"}));
  EXPECT_EQ(app.out.str(), "v1.2.3\n");
  EXPECT_TRUE(app.calls.empty());
  // The second run appends to the same stream, which already holds the version line, so the check
  // searches the text instead of comparing all of it.
  ASSERT_TRUE(app.Run({"--help"}));
  EXPECT_NE(app.out.str().find("      --version         version for vm\n"), std::string::npos) << app.out.str();
  App plain;
  EXPECT_FALSE(plain.Run({"--version"}));
  // 31 is the length of the expected line: 7 for "Error: ", 14 for "unknown flag: ", 9 for
  // "--version" and 1 for the newline. What follows it is not checked.
  EXPECT_EQ(plain.err.str().substr(0, 31), "Error: unknown flag: --version\n");
}

TEST(ExecuteTest, ACommandThatCannotRunShowsItsHelp) {
  // Neither line names a subcommand, so both end at the root, which has no run; the "3" belongs to
  // --verbose and is not a stray word.
  for (const Args& argv : {Args{}, Args{"--verbose", "3"}}) {
    App app;
    ASSERT_TRUE(app.Run(argv));
    const std::string out = app.out.str();
    EXPECT_TRUE(out.starts_with("VM plugin\n\nUsage:\n  vm [command]\n\nAvailable Commands:\n")) << out;
    // The list is in name order, not in the order of AddCommand, which added web-console first.
    // Names are padded to the longest, 11 characters, plus one blank, so "group" is followed by 7.
    EXPECT_NE(out.find("\n  group       A group\n  web-console Access a VM's web console.\n"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("completion"), std::string::npos);  // hidden
    EXPECT_EQ(out.find("\n  help "), std::string::npos);
    EXPECT_TRUE(out.ends_with("Use \"vm [command] --help\" for more information about a command.\n"));
  }
}

TEST(ExecuteTest, HelpCommandRejectsAnUnknownTopic) {
  App app;
  auto status = app.Run({"help", "web-consol"});
  ASSERT_FALSE(status);
  EXPECT_TRUE(status.error().message().starts_with("unknown command \"web-consol\" for \"vm\""));
  EXPECT_EQ(app.out.str(), "");
}

TEST(ExecuteTest, DeprecatedCommandSaysSoAndStillRuns) {
  App app;
  app.console->deprecated = "use vm console instead";
  ASSERT_TRUE(app.Run({"web-console", "vm1"}));
  // The notice goes to the output stream, not to the error stream.
  EXPECT_EQ(app.out.str(), "Command \"web-console\" is deprecated, use vm console instead\n");
  // Only the last entry is compared, because the root hook logs ahead of the command.
  EXPECT_EQ(app.calls.back(), "run vm1");
}

TEST(ExecuteTest, ParsingMergesPersistentFlagsIntoTheFlagSetsOnThePath) {
  App app;
  ASSERT_TRUE(app.Run({"group", "leaf"}));
  EXPECT_NE(app.leaf->Flags().Lookup("verbose"), nullptr);
  // The flag was defined through PersistentFlags, so the root's own Flags() finds it only after
  // the merge.
  EXPECT_NE(app.root->Flags().Lookup("verbose"), nullptr);
  EXPECT_EQ(app.console->Flags().Lookup("verbose"), nullptr);  // took no part
  EXPECT_EQ(app.console->Flags().Lookup("help"), nullptr);
}

TEST(UsageTemplateTest, RendersThroughRegisteredFunctions) {
  // Registration names no command, so the functions are not tied to one tree. The std::function
  // signatures matter: the number and types of a template's arguments are checked against them.
  AddTemplateFuncs({
      {"testPath", std::function<std::string(Command&)>([](Command& c) { return c.CommandPath(); })},
      {"testUpper", std::function<std::string(const std::string&)>([](const std::string& s) {
         std::string u = s;
         // toupper takes only unsigned char values and EOF, so a byte above 0x7f must not reach it
         // as a negative char.
         for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
         return u;
       })},
      {"testBegins", std::function<bool(const std::string&, const std::string&)>(
                         [](const std::string& a, const std::string& b) { return a.starts_with(b); })},
  });
  App app;
  // In the template the third action reads testUpper "x}}\"y": braces inside a quoted string do
  // not close the action, and the escaped quote does not end the string. rpad fills "ab" to 4
  // characters, and the dot is the command being shown, not the root that owns the template.
  app.root->SetUsageTemplate(
      "<{{ testPath . }}|{{rpad \"ab\" 4}}|{{ testUpper \"x}}\\\"y\" }}|{{ testBegins \"abc\" \"ab\" }}>\n");
  EXPECT_EQ(app.console->UsageString(), "<vm web-console|ab  |X}}\"Y|true>\n");  // inherited
  ASSERT_TRUE(app.Run({"web-console", "-h"}));
  EXPECT_EQ(app.out.str(), "Access a VM's web console.\n\n<vm web-console|ab  |X}}\"Y|true>\n");

  // Among the cases, the last opens a string that never ends, so its braces count as text and the
  // action stays unclosed. In "rpad . 3" the dot is a command where a string is wanted; arguments
  // are numbered from 1.
  struct Case {
    std::string tmpl, error;
  } cases[] = {
      {"{{ nope . }}", "usage template: function \"nope\" not defined"},
      {"{{ testPath . ", "usage template: unclosed action"},
      {"{{ }}", "usage template: missing function name"},
      {"{{ testPath }}", "usage template: wrong number of arguments for testPath: want 1, got 0"},
      {"{{ rpad . 3 }}", "usage template: wrong type of argument 1 for rpad"},
      {"{{ rpad \"a\" x }}", "usage template: bad argument x"},
      {"{{ testUpper \"a }}", "usage template: unclosed action"},
  };
  for (const auto& c : cases) {
    auto got = EvalTemplate(c.tmpl, *app.root);
    ASSERT_FALSE(got) << c.tmpl;
    EXPECT_EQ(got.error().message(), c.error) << c.tmpl;
  }

  app.root->SetUsageTemplate("{{ nope . }}");
  std::ostringstream err;
  app.root->SetErr(&err);
  // UsageString returns plain text and has no status to carry a failure, so a bad template yields
  // an empty string and the reason goes to the error stream.
  EXPECT_EQ(app.root->UsageString(), "");
  EXPECT_EQ(err.str(), "Error: usage template: function \"nope\" not defined\n");
}

}  // namespace
}  // namespace orx::cli
