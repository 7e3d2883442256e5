// Runs the sample program as users and shells do and checks what reaches which stream.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The status is the exit code, or -1 when the shell did not exit normally, for instance when a
// signal ended it.
struct Outcome {
  int status;
  std::string out, err;
};

// Nothing is special to the shell inside single quotes except the quote itself, so each one closes
// the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a shell command line with standard output and error captured apart.
Outcome Shell(const std::string& command_line) {
  // The process id keeps test programs running side by side apart. Calls within one process reuse
  // the same two names, so they must not overlap.
  const fs::path base = fs::temp_directory_path() / ("cli-sample-" + std::to_string(::getpid()));
  // Input from /dev/null gives a program that reads it an immediate end of file instead of a
  // hanging test.
  const std::string line = command_line + " >" + ShellQuote(base.string() + ".out") + " 2>" +
                           ShellQuote(base.string() + ".err") + " </dev/null";
  const int raw = std::system(line.c_str());
  // Both files are read here, before the removals below.
  Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(base.string() + ".out"), Slurp(base.string() + ".err")};
  fs::remove(base.string() + ".out");
  fs::remove(base.string() + ".err");
  return r;
}

// The build must define this macro as a string holding the program's path.
const std::string kSampleProgram = CLI_SAMPLE_APP;

Outcome App(const std::vector<std::string>& args) {
  std::string line = ShellQuote(kSampleProgram);
  for (const auto& a : args) line += " " + ShellQuote(a);
  return Shell(line);
}

TEST(SampleAppTest, ResultsOnStandardOutputAndFailuresOnStandardError) {
  Outcome ok = App({"web-console", "--verbose", "4", "vm1"});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out, "console of vm1 at level 4\n");
  EXPECT_EQ(ok.err, "");

  Outcome missing = App({"web-console"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "Error: requires at least 1 arg(s), only received 0\n");  // usage silenced

  // The usage text does appear here, because silence_usage is set on web-console and this failure
  // arises at the root.
  Outcome typo = App({"web-consol"});
  EXPECT_EQ(typo.status, 1);
  EXPECT_EQ(typo.out, "");
  EXPECT_TRUE(
      typo.err.starts_with("Error: unknown command \"web-consol\" for \"vm\"\n\nDid you mean this?\n\tweb-console\n\n"
                           "Usage:\n  vm [command]\n"))
      << typo.err;

  // The root has no run function, so calling it bare prints help and counts as success.
  Outcome help = App({});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("VM Plugin\n\nUsage:\n  vm [command]\n")) << help.out;
  EXPECT_EQ(help.err, "");
}

TEST(SampleAppTest, CompletionAnswerStaysCleanWhateverTheFunctionPrints) {
  Outcome r = App({"__complete", "web-console", "vm"});
  EXPECT_EQ(r.status, 0);
  // The "other" candidate fails the "vm" prefix. The closing ":4" line carries the directive that
  // standard error spells out as NoFileComp.
  EXPECT_EQ(r.out, "vm-a\ta virtual machine\nvm-b\ta virtual machine\n:4\n");
  EXPECT_NE(r.err.find("noise a careless function prints"), std::string::npos);
  EXPECT_NE(r.err.find("Completion ended with directive: NoFileComp\n"), std::string::npos);
}

TEST(SampleAppTest, BashScriptCompletesThroughTheProgram) {
  struct Case {
    std::string words;  // COMP_WORDS after the program, as bash words
    std::string reply;  // COMPREPLY, one per line
  } cases[] = {
      {"web-c", "web-console\n"},
      // Several candidates are listed with their descriptions; a single one goes in bare.
      {"web-console v", "vm-a  (a virtual machine)\nvm-b  (a virtual machine)\n"},
      {"web-console --verbose 3 o", "other\n"},
      {"web-console --v", "--verbose\n"},
      {"''", "help         (Help about any command)\nweb-console  (Access a VM's web console.)\n"},
  };
  for (const auto& c : cases) {
    // Loads the generated script, then plays the part of bash: it fills COMP_WORDS, points
    // COMP_CWORD at the last word and calls the completion function. For "web-console v" there are
    // three words, so the index is 2. The sed step drops the blank line that printf writes for an
    // empty reply.
    const std::string script = "source <(" + ShellQuote(kSampleProgram) +
                               " completion bash) || exit 9\n"
                               "COMP_WORDS=(" +
                               ShellQuote(kSampleProgram) + " " + c.words +
                               ")\n"
                               "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
                               "_vm_complete\n"
                               "printf '%s\\n' \"${COMPREPLY[@]}\" | sed '/^$/d'\n";
    // The script already holds quoted paths; quoting it whole again carries it through the outer
    // shell unchanged.
    Outcome r = Shell("bash -c " + ShellQuote(script));
    EXPECT_EQ(r.status, 0) << c.words << r.err;
    EXPECT_EQ(r.out, c.reply) << c.words << "\n" << r.err;
  }
}

}  // namespace
