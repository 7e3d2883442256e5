// The install rules: the program, kubectl's links, each shell's completion script and the manual
// pages, where the tools look for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace orx::testing {
namespace {

namespace fs = std::filesystem;
using testsupport::RunOptions;
using testsupport::RunProgram;
using testsupport::TempDir;

// Installs the build tree into a temporary prefix and then inspects the result: links, completion
// scripts, manual pages and finally the help of the installed plugin. The install must succeed
// first, since the later checks read what it wrote. Scripts are recognised by their first line,
// which comes back empty for a missing file, so the comparison fails and shows the expected text.
std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

TEST(Install, PutsProgramLinksAndCompletionScriptsUnderThePrefix) {
  TempDir prefix;
  // cmake --install takes the build tree's top directory, which is the parent of the one that
  // holds the programs.
  const std::string build_dir = fs::path(ORX_BIN_DIR).parent_path().string();
  // The environment is cleared because the caller's could change the outcome: a DESTDIR, for
  // instance, would put the files in front of another root than the prefix.
  auto run = RunProgram(RunOptions({ORX_CMAKE_COMMAND, "--install", build_dir, "--prefix", prefix.path()})
                            .ClearEnv()
                            .SetEnv("PATH", "/usr/bin:/bin"));
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;

  const fs::path bin = prefix.Join("bin");
  EXPECT_TRUE(fs::is_regular_file(bin / "vm"));
  for (const char* link : {"kubectl-vm", "kubectl_complete-vm"}) {
    // This must hold before the next line, as read_symlink throws on anything that is not a link.
    ASSERT_TRUE(fs::is_symlink(bin / link)) << link;
    EXPECT_EQ(fs::read_symlink(bin / link), "vm") << link;  // relative: the prefix may move
  }
  EXPECT_EQ(FirstLine(prefix.Join("share/bash-completion/completions/vm")), "# bash completion for vm");
  EXPECT_EQ(FirstLine(prefix.Join("share/zsh/site-functions/_vm")), "#compdef vm");
  EXPECT_EQ(FirstLine(prefix.Join("share/zsh/site-functions/_kubectl_vm")), "#compdef kubectl-vm");
  EXPECT_EQ(FirstLine(prefix.Join("share/fish/vendor_completions.d/vm.fish")), "# fish completion for vm");
  // bash-completion loads a command's script by the command's name, so kubectl-vm has its own.
  EXPECT_EQ(FirstLine(prefix.Join("share/bash-completion/completions/kubectl-vm")), "# bash completion for kubectl-vm");
  for (const char* page : {"vm.1", "vm-web-console.1", "kubectl-vm.1", "kubectl-vm-web-console.1"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix.Join("share/man/man1/") + page)) << page;
  }
  // kubectl's plugin has pages of its own, in kubectl's words, that man renders without a warning.
  for (const char* page : {"kubectl-vm.1", "kubectl-vm-web-console.1"}) {
    // Hyphenation and justification are off and the width is fixed, so no word is split or padded.
    // Warnings go to standard error, which must stay empty.
    auto man =
        RunProgram(RunOptions({"man", "--warnings", "--nh", "--nj", "-l", prefix.Join("share/man/man1/") + page})
                       .ClearEnv()
                       .Env({{"PATH", "/usr/bin:/bin"}, {"MANWIDTH", "80"}, {"MANPAGER", "cat"}, {"LANG", "C.UTF-8"}}));
    EXPECT_EQ(man.exit_code, 0) << page << ": " << man.Describe();
    EXPECT_EQ(man.err, "") << page;
    // A line break inside "kubectl vm web-console" would hide it from find, so each run of blanks
    // and line feeds becomes one space.
    const std::string shown = std::regex_replace(man.out, std::regex("[ \n]+"), " ");
    EXPECT_NE(shown.find("kubectl vm web-console"), std::string::npos) << page << "\n" << man.out;
    EXPECT_NE(shown.find("--namespace"), std::string::npos) << page << "\n" << man.out;
    // A plain search for the letters: even the API group vm.orx.dev would fail it.
    EXPECT_EQ(shown.find("orx"), std::string::npos) << page << "\n" << man.out;
  }

  // Started through the link, the one program must present itself as "kubectl vm".
  auto help =
      RunProgram(RunOptions({(bin / "kubectl-vm").string(), "--help"}).ClearEnv().SetEnv("PATH", "/usr/bin:/bin"));
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("  kubectl vm [command]\n"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace orx::testing
