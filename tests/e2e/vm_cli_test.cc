// The vm program end to end: run the real binary in a clean environment and check what it writes
// and how it ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "runtime/plugin/buildinfo/buildinfo.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace orx::testing {
namespace {

using Args = std::vector<std::string>;
using testsupport::RunOptions;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempDir;

// Closes standard error in the failures checked against it. The line break is part of the text, so
// an `ends_with` on it also proves that nothing follows. It is a plain pointer: a literal has to
// be wrapped in `std::string` before this can be added to it.
const char* kRunHelpLine = "[i] Run 'orx vm --help' for usage\n";

// Shared by the root help, the web-console help and the generated page, so a change of wording is
// made once. The description starts at column 24 in all three, because a flag block is aligned on
// its own widest flag: web-console's own flags start theirs at 27, after `--timeout duration`,
// without moving this line.
const std::string kVerboseListing =
    "      --verbose int32   Sets the log level between 0 to 9 for this command invocation.\n";

// Built from `kVerboseListing` during static initialization, which follows the order of definition
// within a file; placed above it, this would read a string not yet constructed.
const std::string kRootHelp =
    "VM Plugin for ORX Workload CLI\n"
    "\n"
    "Usage:\n"
    "  orx vm [command]\n"
    "\n"
    "Available Commands:\n"
    "  web-console   Access a VM's web console.\n"
    "\n"
    "Flags:\n"
    "  -h, --help            help for vm\n" +
    kVerboseListing +
    "\n"
    "Use \"orx vm [command] --help\" for more information about a command.\n";

// The vm program in a clean environment: no styling, no invocation context, no log level, no
// kubeconfig.
RunOptions CleanVm(const Args& args) {
  Args argv{testsupport::BinPath("vm")};
  argv.insert(argv.end(), args.begin(), args.end());
  // Handed back before it is run, so that a caller can still add a working directory, a terminal
  // or single variables on top of the emptied environment.
  return RunOptions(std::move(argv)).ClearEnv().SetEnv("PATH", "/usr/bin:/bin");
}

RunResult Vm(const Args& args, const std::string& cwd = "") { return RunProgram(CleanVm(args).Cwd(cwd)); }

// Help that was asked for goes to standard output with exit code 0, and a bare `vm` counts as
// asking. The usage shown after a mistake goes to standard error instead, see
// `RejectedCommandLines`.
TEST(VmCliTest, RootHelp) {
  for (const Args& args : {Args{}, Args{"--help"}, Args{"-h"}, Args{"help"}}) {
    auto r = Vm(args);
    EXPECT_EQ(r.exit_code, 0) << args.size();
    EXPECT_EQ(r.out, kRootHelp);
    EXPECT_EQ(r.err, "");
  }
}

TEST(VmCliTest, WebConsoleHelp) {
  auto r = Vm({"web-console", "--help"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "Request a URL which can be opened in a web browser to access a VM's web console.\n"
            "\n"
            "Usage:\n"
            "  orx vm web-console [flags]\n"
            "\n"
            "Examples:\n"
            "  orx vm web-console <VM_NAME>\n"
            "\n"
            "Flags:\n"
            "  -h, --help               help for web-console\n"
            "      --open               Open the URL in the web browser ($BROWSER, else xdg-open)\n"
            "  -o, --output string      Print only the result, for scripts: url, json or yaml\n"
            "      --short              Output the result in a shorter message\n"
            "      --timeout duration   How long to wait for the cluster to hand out the console URL (default 2m0s)\n"
            "\n"
            "Global Flags:\n" +
                kVerboseListing);
}

// The version, SHA and architecture are taken from the buildinfo linked into this test, so the
// test and the vm binary must come from the same build. `version` ignores surplus words, and
// `post-install` succeeds silently.
TEST(VmCliTest, ReportingCommands) {
  const struct {
    Args args;
    std::string out;
  } cases[] = {
      {{"describe"}, "VM Plugin for ORX Workload CLI\n"},
      {{"version"}, buildinfo::Version + "\n"},
      {{"version", "extra", "words"}, buildinfo::Version + "\n"},
      {{"post-install"}, ""},
      {{"info"},
       "{\"name\":\"vm\",\"description\":\"VM Plugin for ORX Workload CLI\",\"version\":\"" + buildinfo::Version +
           "\",\"buildSHA\":\"" + buildinfo::SHA +
           "\",\"digest\":\"\",\"group\":\"Run\",\"docURL\":\"\","
           "\"completionType\":0,\"pluginRuntimeVersion\":\"" +
           buildinfo::RuntimeVersion() + "\",\"binaryArch\":\"" + buildinfo::BinaryArch() + "\"}\n"},
  };
  for (const auto& c : cases) {
    auto r = Vm(c.args);
    EXPECT_EQ(r.exit_code, 0) << c.args[0];
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.err, "") << c.args[0];
  }
}

TEST(VmCliTest, GenerateDocsWritesThePluginPages) {
  TempDir dir;
  auto r = Vm({"generate-docs", "-d", dir.path()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  auto files = dir.Files();
  std::vector<std::string> names;
  for (const auto& [name, content] : files) names.push_back(name);
  // The comparison depends on order: '.' sorts before '_', so `orx.md` precedes `orx_vm.md`, which
  // precedes `orx_vm_web-console.md`. Comparing the whole list also catches a page too many.
  EXPECT_EQ(names, (std::vector<std::string>{"orx.md", "orx_vm.md", "orx_vm_web-console.md"}));
  EXPECT_EQ(files["orx_vm_web-console.md"],
            "## orx vm web-console\n\n"
            "Access a VM's web console.\n\n"
            "### Synopsis\n\n"
            "Request a URL which can be opened in a web browser to access a VM's web console.\n\n"
            "```\norx vm web-console [flags]\n```\n\n"
            "### Examples\n\n"
            "```\norx vm web-console <VM_NAME>\n```\n\n"
            "### Options\n\n```\n"
            "  -h, --help               help for web-console\n"
            "      --open               Open the URL in the web browser ($BROWSER, else xdg-open)\n"
            "  -o, --output string      Print only the result, for scripts: url, json or yaml\n"
            "      --short              Output the result in a shorter message\n"
            "      --timeout duration   How long to wait for the cluster to hand out the console URL (default 2m0s)\n"
            "```\n\n"
            "### Options inherited from parent commands\n\n```\n" +
                kVerboseListing +
                "```\n\n"
                "### SEE ALSO\n\n"
                "* [orx vm](orx_vm.md)\t - VM Plugin for ORX Workload CLI\n\n");
}

// The default directory is relative, so the runs without the flag get the temporary directory as
// their working directory; otherwise the result would depend on where the test was started.
TEST(VmCliTest, GenerateDocsDefaultDirectoryAndBadDirectories) {
  TempDir dir;
  // Without the flag: docs/cli/commands below the working directory, which must exist.
  auto missing_default = Vm({"generate-docs"}, dir.path());
  EXPECT_EQ(missing_default.exit_code, 1);
  EXPECT_TRUE(missing_default.err.starts_with(
      "Error: error reading docs output directory 'docs/cli/commands', make sure directory "
      "exists or provide docs output directory as input value to '--docs-dir' flag: stat "
      "docs/cli/commands: no such file or directory\n"))
      << missing_default.err;
  // The same command now succeeds, which shows that the missing directory was the sole obstacle
  // and that the program had not created it in the first run.
  std::filesystem::create_directories(dir.Join("docs/cli/commands"));
  EXPECT_EQ(Vm({"generate-docs"}, dir.path()).exit_code, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.Join("docs/cli/commands/orx_vm.md")));

  const std::string file = dir.Join("plain");
  // The unnamed stream is closed at the end of this statement, so the content is on disk before vm
  // is started.
  std::ofstream(file) << "keep";
  for (const std::string& target : {file, dir.Join("absent")}) {
    auto r = Vm({"generate-docs", "-d", target});
    EXPECT_EQ(r.exit_code, 1) << target;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("Error: error reading docs output directory '" + target + "'")) << r.err;
    EXPECT_TRUE(r.err.ends_with(kRunHelpLine));
  }
  // A refused target must be left as it was: the absent directory is not created and the plain
  // file keeps its content.
  EXPECT_FALSE(std::filesystem::exists(dir.Join("absent")));
  std::ifstream in(file);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "keep");
}

TEST(VmCliTest, LintReportsTheVmPluginsThreeFindings) {
  auto r = Vm({"lint"});
  EXPECT_EQ(r.exit_code, 1);
  // Cells are padded to the widest of their column plus two blanks, the last column included, so
  // the blanks before the line breaks are part of the expected text. The findings go to standard
  // output, the summary error to standard error.
  EXPECT_EQ(r.out,
            "  COMMAND      LINT                                                         \n"
            "  vm           unknown top-level term vm, expected standard noun            \n"
            "  vm           unknown subcommand term web-console, expected standard term  \n"
            "  web-console  unexpected flag short, expected standard flag                \n"
            "---\n");
  EXPECT_EQ(r.err, std::string("Error: linting of the cli framework's command tree failed\n") + kRunHelpLine)
      << "no usage after a lint failure";
}

// The environment holds no kubeconfig, yet the complaint is about the missing name: the arguments
// are counted before any configuration is needed.
TEST(VmCliTest, WebConsoleWithoutNameIsRejectedBeforeAnythingElse) {
  auto r = Vm({"web-console"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string("Error: requires at least 1 arg(s), only received 0\n") +
                       "[i] A virtual machine name is needed: orx vm web-console <VM_NAME>\n" + kRunHelpLine);
}

// With a name the argument check passes and the run fails later for want of a cluster. The reason
// itself is left open; just the form of the report is checked.
TEST(VmCliTest, FailingWebConsolePrintsNoUsage) {
  auto r = Vm({"web-console", "my-vm"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.err.ends_with(kRunHelpLine)) << r.err;
  EXPECT_NE(r.err.find("Error: "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Usage:"), std::string::npos) << r.err;
}

TEST(VmCliTest, RejectedCommandLines) {
  const struct {
    Args args;
    // Compared as a prefix, so a case may stop early, as the one for "five" does before the
    // reason. 99999999999 is a number but exceeds the int32 maximum of 2147483647, hence its
    // different message.
    std::string first_line;
    // Whether the usage follows the error: it does for mistakes at the root command, but not for
    // those after `web-console`.
    bool usage;
  } cases[] = {
      {{"bogus"}, "Error: unknown command \"bogus\" for \"vm\"", true},
      {{"--bogus"}, "Error: unknown flag: --bogus", true},
      {{"web-console", "--bogus", "x"}, "Error: unknown flag: --bogus", false},
      {{"--verbose", "99999999999"},
       "Error: invalid argument \"99999999999\" for \"--verbose\" flag: value out of range",
       true},
      {{"--verbose", "five"}, "Error: invalid argument \"five\" for \"--verbose\" flag", true},
  };
  for (const auto& c : cases) {
    auto r = Vm(c.args);
    EXPECT_EQ(r.exit_code, 1) << c.first_line;
    EXPECT_EQ(r.out, "") << c.first_line;
    EXPECT_TRUE(r.err.starts_with(c.first_line)) << r.err;
    EXPECT_TRUE(r.err.ends_with(kRunHelpLine)) << r.err;
    if (c.usage) {
      EXPECT_NE(r.err.find("\nUsage:\n  orx vm [command]\n\nAvailable Commands:\n  web-console "), std::string::npos)
          << r.err;
    } else {
      EXPECT_EQ(r.err.find("Usage:"), std::string::npos) << r.err;
    }
  }
}

TEST(VmCliTest, StylingOnATerminal) {
  auto styled = RunProgram(CleanVm({"--help"}).OnTerminal());
  EXPECT_EQ(styled.exit_code, 0);
  // A terminal turns "\n" into "\r\n", so `kRootHelp` cannot be compared here. The bold sequence
  // ends before the line break, leaving the rest of the listing unstyled.
  EXPECT_NE(styled.out.find("\x1b[1mUsage:\x1b[0m\r\n  orx vm [command]"), std::string::npos) << styled.out;
  EXPECT_NE(styled.out.find("\x1b[1mAvailable Commands:\x1b[0m"), std::string::npos);
  EXPECT_NE(styled.out.find("\x1b[1mFlags:\x1b[0m"), std::string::npos);

  // One variable is set per run, so each has to switch styling off by itself. "Dumb" with a
  // capital shows that the case of TERM's value does not matter.
  for (const auto& [name, off] :
       std::map<std::string, std::string>{{"NO_COLOR", "1"}, {"ORX_CLI_NO_COLOR", "yes"}, {"TERM", "Dumb"}}) {
    auto plain = RunProgram(CleanVm({"--help"}).OnTerminal().SetEnv(name, off));
    EXPECT_EQ(plain.exit_code, 0);
    EXPECT_EQ(plain.out.find('\x1b'), std::string::npos) << name << "=" << off;
    // Guards the check above, which empty output would pass as well.
    EXPECT_NE(plain.out.find("Usage:\r\n  orx vm [command]"), std::string::npos) << name << "=" << off;
  }
}

}  // namespace
}  // namespace orx::testing
