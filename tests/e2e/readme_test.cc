// The README works when pasted: every shell block, in its order, at an interactive bash and an
// interactive `zsh -f` (where "#" starts no comment), against a development cluster standing in
// for the reader's; the completion blocks must leave the completion registered.
#include <gmock/gmock.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/e2e_helpers.h"
#include "tests/support/temp_dir.h"

namespace orx::e2e {
namespace {

using ::testing::HasSubstr;

struct Block {
  std::string shell;  // the fence's info string: sh (any shell), bash, zsh or fish
  std::string body;
  int line = 0;  // of the opening fence
};

std::string Readme() {
  std::ifstream in(std::string(ORX_SOURCE_DIR) + "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<Block> FencedBlocks() {
  std::vector<Block> blocks;
  std::istringstream in(Readme());
  std::optional<Block> open;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (!line.starts_with("```")) {
      if (open) open->body += line + "\n";
      continue;
    }
    if (open) {
      blocks.push_back(std::move(*open));
      open.reset();
    } else {
      open = Block{line.substr(3), "", number};
    }
  }
  return blocks;
}

std::vector<Block> BlocksFor(const std::string& shell) {
  std::vector<Block> out;
  for (auto& b : FencedBlocks()) {
    if (b.shell == shell || (b.shell == "sh" && shell != "fish")) out.push_back(std::move(b));
  }
  return out;
}

// Before a block that registers completion the registration is cleared, and afterwards it must
// be there, so each such block is shown to work by itself.
std::string ClearRegistration(const std::string& shell, const Block& b) {
  if (shell == "bash" && b.body.find("completion bash") != std::string::npos)
    return "complete -r vm 2>/dev/null || true\n";
  if (shell == "zsh" &&
      (b.body.find("completion zsh") != std::string::npos || b.body.find("fpath=") != std::string::npos)) {
    return "(( ${+_comps} )) && unset '_comps[vm]'\n(( ${+functions[_vm]} )) && unfunction _vm\n";
  }
  return "";
}
std::string CheckRegistration(const std::string& shell, const Block& b) {
  const std::string fail = " || { echo \"@@ completion of vm not registered\"; exit 3; }\n";
  if (shell == "bash" && b.body.find("completion bash") != std::string::npos) return "complete -p vm >/dev/null" + fail;
  if (shell == "zsh" &&
      (b.body.find("completion zsh") != std::string::npos || b.body.find("fpath=") != std::string::npos)) {
    return "[[ ${_comps[vm]} == _vm ]]" + fail;
  }
  return "";
}

// A checkout whose build/bin is this build's, a home of its own with no client configuration yet,
// the package's programs on PATH (the first screen's reader has installed it), a running cluster
// for the reader's kubeconfig, and `make` standing in for the build system: everything is built
// already, and `make install` installs this build.
class ReadmeBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cluster_.Start()) << cluster_.ServerLog();
    std::string bin = BinPath("vm");
    bin.resize(bin.rfind('/'));
    build_dir_ = bin.substr(0, bin.rfind('/'));
    ASSERT_EQ(mkdir(checkout_.Join("build").c_str(), 0700), 0);
    ASSERT_EQ(symlink(bin.c_str(), checkout_.Join("build/bin").c_str()), 0);
    ASSERT_EQ(mkdir(checkout_.Join("home").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(checkout_.Join("package").c_str(), 0700), 0);
    for (const char* name : {"vm", "kubectl-vm", "kubectl_complete-vm"}) {
      ASSERT_EQ(symlink(BinPath("vm").c_str(), checkout_.Join(std::string("package/") + name).c_str()), 0);
    }
  }
  void TearDown() override {
    // The README's own cluster went to the background; it is stopped here, and by itself anyway.
    std::smatch pid;
    for (const auto& err : errs_) {
      if (std::regex_search(err, pid, std::regex("stop it with: kill ([0-9]+)"))) kill(std::stoi(pid[1]), SIGTERM);
    }
  }

  RunResult Run(const std::vector<std::string>& argv, const std::string& script) {
    const std::string path = checkout_.Join("package") + ":/usr/bin:/bin";
    auto run = RunProgram(RunOptions(argv)
                              .Cwd(checkout_.path())
                              .Stdin(script)
                              .ClearEnv()
                              .Env({{"PATH", path},
                                    {"HOME", checkout_.Join("home")},
                                    {"TMPDIR", checkout_.path()},
                                    {"TERM", "dumb"},
                                    {"BROWSER", "true"},
                                    {"KUBECONFIG", cluster_.kubeconfig_path()},
                                    {"KUBECACHEDIR", checkout_.Join("cache")}})
                              .Timeout(std::chrono::seconds(240)));
    errs_.push_back(run.err);
    return run;
  }

  // The blocks for `shell` as one pasted session: it stops at the first command that fails.
  std::string Session(const std::string& shell) {
    std::string script =
        "set -e\n"
        "make() {\n"
        "  case $1 in\n"
        "    build|demo|test) return 0 ;;\n"
        "    install) local prefix=/usr/local a; for a in \"$@\"; do case $a in PREFIX=*) prefix=${a#PREFIX=} ;; "
        "esac; done\n"
        "      " ORX_CMAKE_COMMAND " --install '" +
        build_dir_ +
        "' --prefix \"$prefix\" >/dev/null ;;\n"
        "    *) echo \"make $1: not in this test\" >&2; return 1 ;;\n"
        "  esac\n"
        "}\n";
    for (const auto& b : BlocksFor(shell)) {
      script += "echo '@@ README.md:" + std::to_string(b.line) + "'\n" + ClearRegistration(shell, b) + b.body +
                CheckRegistration(shell, b);
    }
    return script + "echo '@@ done'\nexit 0\n";
  }

  static std::string LastMarker(const std::string& out) {
    auto at = out.rfind("@@ ");
    return at == std::string::npos ? "<none>" : out.substr(at, out.find('\n', at) - at);
  }

  // The first screen's machine is in namespace prod, as is that of the kubeconfig's context.
  DevCluster cluster_{DevClusterOptions().Namespace("prod").Machines({{"web-1"}})};
  testsupport::TempDir checkout_;
  std::string build_dir_;
  std::vector<std::string> errs_;
};

TEST_F(ReadmeBlocks, EveryBlockRunsPastedIntoBashAndZsh) {
  if (!HaveKubectl()) GTEST_SKIP() << "kubectl is not installed (scripts/install-deps --test installs it)";
  ASSERT_GE(BlocksFor("bash").size(), 6u);
  for (const auto& [shell, argv] :
       {std::pair<std::string, std::vector<std::string>>{"bash", {"bash", "--norc", "--noprofile", "-i"}},
        {"zsh", {"zsh", "-f", "-i"}}}) {
    auto run = Run(argv, Session(shell));
    EXPECT_EQ(run.exit_code, 0) << shell << " stopped after " << LastMarker(run.out) << "\n" << run.Describe();
    EXPECT_EQ(LastMarker(run.out), "@@ done") << shell << "\n" << run.err;
    // The examples and the development cluster's block each printed a URL.
    EXPECT_THAT(run.out, HasSubstr("WebConsole URL: https://127.0.0.1:")) << shell;
    // The first screen's kubectl block found the machine of namespace prod, and its orx block made
    // the client configuration that the later blocks read.
    EXPECT_THAT(run.out, HasSubstr("' in namespace 'prod'\n")) << shell;
    EXPECT_TRUE(std::filesystem::exists(checkout_.Join("home/.config/orx/config.yaml"))) << shell;
  }
}

TEST_F(ReadmeBlocks, FishBlocksRunInFish) {
  if (RunProgram(RunOptions({"sh", "-c", "command -v fish"})).exit_code != 0) GTEST_SKIP() << "fish is not installed";
  std::string script = "set -gx PATH " + checkout_.Join("build/bin") + " $PATH\n";
  for (const auto& b : BlocksFor("fish")) script += b.body;
  script += "complete -c vm | string match -q '*vm*'; or exit 3\n";
  auto run = Run({"fish", "--no-config"}, script);
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
}

TEST(Readme, MinimalClientConfigurationReachesTheConsole) {
  std::string config;
  for (const auto& b : FencedBlocks()) {
    if (b.shell == "yaml" && b.body.find("contextType: kubernetes") != std::string::npos) config = b.body;
  }
  ASSERT_THAT(config, HasSubstr("contextType: kubernetes"));
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  ASSERT_TRUE(testsupport::WriteFile(cluster.orx_config_path(), config));
  auto run = RunVm(cluster, {"web-console", "web-1", "--short"});
  ASSERT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_NE(PrintedUrl(run.out), "");
}

}  // namespace
}  // namespace orx::e2e
