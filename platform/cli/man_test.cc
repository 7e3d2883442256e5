// Manual pages of a command tree, read the way a user reads them: rendered by man.
#include "platform/cli/man.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <regex>
#include <set>

#include "platform/cli/command.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace orx::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::RunOptions;
using testsupport::RunProgram;

// A run function that does nothing. Having one makes a command runnable, and Synopsis prints the
// use line for runnable commands only.
errors::Status Ok(Command&, const Args&) { return {}; }

// `text` is man's output with blanks collapsed; `warnings` is its error output unchanged, so an
// empty string means the formatter had no complaint.
struct Rendered {
  std::string text, warnings;
};

// The page as man shows it, without hyphenation or justification so that texts can be found in
// it, with each run of blanks as one blank.
Rendered Render(const std::string& page) {
  // "-l -" makes man format the page from standard input. The fixed width and locale keep the
  // result independent of the terminal and let characters beyond ASCII through; cat as the pager
  // keeps man from waiting for a key.
  auto run = RunProgram(RunOptions({"man", "--warnings", "--nh", "--nj", "-l", "-"})
                            .Stdin(page)
                            .SetEnv("MANWIDTH", "80")
                            .SetEnv("LANG", "C.UTF-8")
                            .SetEnv("MANPAGER", "cat"));
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  // Line breaks and indentation vanish here ("a\n    b" becomes "a b"), so tests can look for
  // whole sentences but can't check layout. Tabs aren't collapsed.
  return {std::regex_replace(run.out, std::regex("[ \n]+"), " "), run.err};
}

// The two kinds of section cover both shapes, text without entries and entries without text. They
// also differ in reach: KUBECTL PLUGIN belongs on the top page alone, ENVIRONMENT on every page.
ManOptions Options() {
  ManOptions o;
  o.date = "2024-05-01";
  o.source = "vm v1.2.3";
  o.root_sections = {{"KUBECTL PLUGIN", "Runs as kubectl-vm too.", {}}};
  o.sections = {{"ENVIRONMENT", "", {{"KUBECONFIG", "The kubeconfig files."}}}};
  o.see_also = {"kubectl(1)"};
  return o;
}

// The tree is "vm" with one documented command, web-console, and two that must stay out: lint,
// which is hidden, and concepts, which has neither a run function nor children. Each test gets a
// new tree, so it may change the commands freely.
class ManTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_->short_help = "VM Plugin";
    // A persistent flag of the root is an own option on the root's page and an inherited one on
    // web-console's, where it moves to GLOBAL OPTIONS.
    root_->PersistentFlags().Int32Var(nullptr, "verbose", "", 0, "Sets the log level");
    console_->short_help = "Access a VM's web console.";
    // The blank line and the tab take Body through both a new paragraph and an indented block.
    console_->long_help = "Request a URL.\n\nTo open it:\n\tvm web-console web-1 --open";
    console_->example = "vm web-console <VM_NAME>";
    console_->run = Ok;
    console_->Flags().BoolVar(nullptr, "short", "", false, "Output the result in a shorter message");
    console_->Flags().StringVar(nullptr, "docs-dir", "d", "docs/cli/commands", "destination for docs output");
    auto hidden = Command::New("lint");
    hidden->hidden = true;
    hidden->run = Ok;
    auto topic = Command::New("concepts");
    topic->short_help = "About VMs";
    root_->AddCommand(console_);
    root_->AddCommand(hidden);
    root_->AddCommand(topic);
  }

  CommandPtr root_ = Command::New("vm");
  CommandPtr console_ = Command::New("web-console <VM_NAME>");
};

TEST_F(ManTree, OnePagePerDocumentedCommand) {
  testsupport::TempDir dir;
  ASSERT_TRUE(GenManTree(*root_, Options(), dir.path()));
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir.path())) files.insert(entry.path().filename().string());
  // Comparing the full set of files also proves that lint and concepts got none. Names are the
  // command path with "-" for blanks, then the section: "vm web-console" becomes vm-web-console.1.
  EXPECT_EQ(files, (std::set<std::string>{"vm.1", "vm-web-console.1"}));
}

TEST_F(ManTree, CommandPageHasTheSectionsOfHelpAndTheCallersInManOrder) {
  const Rendered page = Render(GenManPage(*console_, Options()));
  EXPECT_EQ(page.warnings, "");
  const std::vector<std::string> in_order = {
      "VM-WEB-CONSOLE(1) User Commands VM-WEB-CONSOLE(1)",
      "NAME vm-web-console - Access a VM's web console.",
      "SYNOPSIS vm web-console <VM_NAME> [flags]",
      "DESCRIPTION Request a URL. To open it: vm web-console web-1 --open",
      "OPTIONS -d, --docs-dir string destination for docs output (default \"docs/cli/commands\")",
      "-h, --help help for web-console",
      "--short Output the result in a shorter message",
      "GLOBAL OPTIONS --verbose int32 Sets the log level",
      "ENVIRONMENT KUBECONFIG The kubeconfig files.",
      "EXAMPLES vm web-console <VM_NAME>",
      "SEE ALSO vm(1), kubectl(1)",
      "vm v1.2.3 2024-05-01 VM-WEB-CONSOLE(1)",
  };
  std::size_t at = 0;
  for (const auto& part : in_order) {
    // Each search starts behind the previous match, so the parts must appear in this order without
    // overlapping, though other text may stand between them.
    const std::size_t found = page.text.find(part, at);
    ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << part << "\n" << page.text;
    at = found + part.size();
  }
  EXPECT_THAT(page.text, Not(HasSubstr("KUBECTL PLUGIN")));  // the root's own section
}

TEST_F(ManTree, RootPageListsItsCommandsAndPointsAtTheirPages) {
  const Rendered page = Render(GenManPage(*root_, Options()));
  EXPECT_EQ(page.warnings, "");
  // One unbroken string, so nothing else may stand between these sections. The root isn't
  // runnable, so its synopsis has just the "[command]" line, and the description falls back to the
  // short help because there is no long one. The help command that Page adds isn't listed either.
  EXPECT_THAT(page.text, HasSubstr("SYNOPSIS vm [command] DESCRIPTION VM Plugin COMMANDS web-console Access a VM's "
                                   "web console. OPTIONS -h, --help help for vm --verbose int32 Sets the log level "
                                   "KUBECTL PLUGIN Runs as kubectl-vm too. ENVIRONMENT"));
  EXPECT_THAT(page.text, HasSubstr("SEE ALSO vm-web-console(1), kubectl(1)"));
  EXPECT_THAT(page.text, Not(HasSubstr("lint")));
  EXPECT_THAT(page.text, Not(HasSubstr("concepts")));
}

// kubectl's shape: the root's persistent flags are explained once, on the page of the tree's top,
// which is below the tool it plugs into; the other pages name them. Examples of several lines
// keep their layout, each under its comment.
TEST_F(ManTree, GlobalOptionsAreExplainedOnTheTopPageAlone) {
  // The annotation makes root_ the owner of the global options, which OptionSections then explains
  // on that command's page and merely names on the others.
  root_->annotations[kGlobalOptionsCommandAnnotation] = "options";
  root_->PersistentFlags().StringVar(nullptr, "namespace", "n", "", "The namespace of the machine");
  // Lines after the first bring their own two blanks. Examples adds the same to the first, so that
  // "# One" lands in the same indented block as its command and not in running text.
  console_->example = "# One\n  vm web-console web-1\n\n  # Two\n  vm web-console web-1 -n prod";
  auto host = Command::New("kubectl");
  // With a parent, the command path becomes "kubectl vm", which changes the page names as well as
  // the synopsis.
  host->AddCommand(root_);
  testsupport::TempDir dir;
  // The top page is the one for the command passed in, so root_ still gets the root sections
  // although it has a parent now.
  ASSERT_TRUE(GenManTree(*root_, Options(), dir.path()));
  for (const char* name : {"kubectl-vm.1", "kubectl-vm-web-console.1"}) {
    ASSERT_TRUE(fs::exists(dir.Join(name))) << name;
  }
  const Rendered top = Render(testsupport::ReadFile(dir.Join("kubectl-vm.1")));
  EXPECT_EQ(top.warnings, "");
  EXPECT_THAT(top.text, HasSubstr("SYNOPSIS kubectl vm [command]"));
  EXPECT_THAT(top.text, HasSubstr("OPTIONS -h, --help help for vm GLOBAL OPTIONS -n, --namespace string The namespace "
                                  "of the machine --verbose int32 Sets the log level KUBECTL PLUGIN"));
  // The parent comes first, then the children. The "kubectl(1)" from Options() is already there as
  // the parent and isn't added again; the closing blank shows that no comma follows.
  EXPECT_THAT(top.text, HasSubstr("SEE ALSO kubectl(1), kubectl-vm-web-console(1) "));

  const Rendered command = Render(testsupport::ReadFile(dir.Join("kubectl-vm-web-console.1")));
  EXPECT_EQ(command.warnings, "");
  EXPECT_THAT(command.text, HasSubstr("SYNOPSIS kubectl vm web-console <VM_NAME> [flags]"));
  // The names run together in one list, with a shorthand ahead of its long name: -n and
  // --namespace are one flag, --verbose is the next.
  EXPECT_THAT(command.text,
              HasSubstr("--short Output the result in a shorter message GLOBAL OPTIONS The global options "
                        "of kubectl-vm(1) apply to this command as well: -n, --namespace, --verbose. "
                        "ENVIRONMENT"));
  EXPECT_THAT(command.text, Not(HasSubstr("The namespace of the machine")));
  EXPECT_THAT(command.text, Not(HasSubstr("KUBECTL PLUGIN")));
  EXPECT_THAT(command.text,
              HasSubstr("EXAMPLES # One vm web-console web-1 # Two vm web-console web-1 -n prod SEE ALSO"));
  // root_ belongs to the fixture and outlives host, so it is detached before host goes out of
  // scope.
  host->RemoveCommand(root_.get());
}

TEST_F(ManTree, CommandsKeptOutOfTheDocumentationGetNoPage) {
  auto version = Command::New("version");
  version->short_help = "Print the version";
  version->run = Ok;
  // The command is visible and runnable, so the annotation alone keeps it out.
  version->annotations[kNoPageAnnotation] = "true";
  root_->AddCommand(version);
  testsupport::TempDir dir;
  ASSERT_TRUE(GenManTree(*root_, Options(), dir.path()));
  EXPECT_FALSE(fs::exists(dir.Join("vm-version.1")));
  // Having no page also means not being mentioned: the name must be missing from COMMANDS and SEE
  // ALSO too.
  EXPECT_THAT(Render(GenManPage(*root_, Options())).text, Not(HasSubstr("version")));
}

// Help texts are plain text; none of them may turn into markup, lose characters or make man warn.
TEST(ManText, HelpTextsArriveAsWritten) {
  // The texts aim at the branches of Escape. A leading "." gets \& in front, and a leading "'",
  // which roff also reads as the start of a request, becomes \(aq. A backslash becomes \e, so \fB
  // is printed and not obeyed. Accented and Japanese letters go through code point names.
  const std::vector<std::string> texts = {
      ".TH starts like a request",
      "'br starts like a request too",
      "a back\\slash and \\fBno bold\\fR",
      "--double-dash, ~/.kube/config and ^caret and `ticks` and it's",
      "\"quoted\" text",
      "été, naïve, 東京 and ✓",
      "tabs\tbetween\twords",
  };
  for (const auto& text : texts) {
    auto cmd = Command::New("vm");
    cmd->short_help = "Plugin";
    cmd->long_help = text;
    cmd->run = Ok;
    // The same text serves as the flag's usage, so it passes through Body a second time, now
    // inside a list item.
    cmd->Flags().StringVar(nullptr, "name", "", "", text);
    const Rendered page = Render(GenManPage(*cmd, Options()));
    EXPECT_EQ(page.warnings, "") << text;
    // Escape turns a tab into a blank, so the expected text gets the same change.
    const std::string expected = std::regex_replace(text, std::regex("\t"), " ");
    EXPECT_THAT(page.text, HasSubstr("DESCRIPTION " + expected + " OPTIONS")) << text;
    // The value is still called "string" for the text with `ticks`, so backquotes in a usage text
    // don't name the value.
    EXPECT_THAT(page.text, HasSubstr("--name string " + expected)) << text;
  }
}

}  // namespace
}  // namespace orx::cli
