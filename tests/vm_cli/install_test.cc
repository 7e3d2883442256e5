// The install rules: the program, kubectl's links and each shell's completion script, where the
// tools look for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/plugin/temp_dir.h"
#include "tests/vm_cli/run_binary.h"

namespace orx::testing {
namespace {

namespace fs = std::filesystem;

// The result is empty when the file cannot be opened, so a script that was not installed fails the
// comparison with its expected first line.
std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

TEST(Install, PutsProgramLinksAndCompletionScriptsUnderThePrefix) {
  TempDir prefix;
  // The install command wants the top of the build tree, which is the parent of the directory of
  // programs.
  const std::string build_dir = fs::path(ORX_BIN_DIR).parent_path().string();
  // The child sees PATH and nothing else, so a DESTDIR set by the caller cannot move the installed
  // files away from the prefix.
  auto run = RunProgram(ORX_CMAKE_COMMAND, {"--install", build_dir, "--prefix", prefix.path().string()},
                        {"PATH=/usr/bin:/bin"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  const fs::path bin = prefix.path() / "bin";
  EXPECT_TRUE(fs::is_regular_file(bin / "vm"));
  for (const char* link : {"kubectl-vm", "kubectl_complete-vm"}) {
    // This has to be an ASSERT, since read_symlink throws on a path that is not a link.
    ASSERT_TRUE(fs::is_symlink(bin / link)) << link;
    EXPECT_EQ(fs::read_symlink(bin / link), "vm") << link;  // relative: the prefix may move
  }
  EXPECT_EQ(FirstLine(prefix.path() / "share/bash-completion/completions/vm"), "# bash completion for vm");
  EXPECT_EQ(FirstLine(prefix.path() / "share/zsh/site-functions/_vm"), "#compdef vm");
  EXPECT_EQ(FirstLine(prefix.path() / "share/fish/vendor_completions.d/vm.fish"), "# fish completion for vm");

  // Started through its link, the installed program must call itself "kubectl vm" in the help, so
  // this also shows that the link resolves.
  auto help = RunProgram((bin / "kubectl-vm").string(), {"--help"}, {"PATH=/usr/bin:/bin"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("  kubectl vm [command]\n"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace orx::testing
