// The Debian package as a user gets it, unpacked into a temporary root: the program runs under
// each of its names, every shell finds its completion where it looks by itself, the manual pages
// render and say what help says, and lintian finds nothing to object to.
#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tests/package/only_package.h"
#include "tests/support/process.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace orx::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testsupport::EnvChanges;
using testsupport::RunOptions;
using testsupport::RunProgram;

std::string Installed(const std::string& program) {
  auto run = RunProgram(RunOptions({"sh", "-c", "command -v " + program}));
  return run.exit_code == 0 ? run.out.substr(0, run.out.find('\n')) : "";
}

class Package : public ::testing::Test {
 protected:
  void SetUp() override {
    deb_ = OnlyPackageIn(ORX_PACKAGE_DIR);
    ASSERT_FALSE(deb_.empty());
    auto unpack = RunProgram(RunOptions({"dpkg-deb", "-x", deb_, root_.path()}));
    ASSERT_EQ(unpack.exit_code, 0) << unpack.Describe();
  }

  std::string Path(const std::string& in_root) const { return root_.Join(in_root); }

  // The unpacked programs first on PATH, and a home of the test's own.
  EnvChanges Env() const {
    return {{"PATH", Path("usr/bin") + ":/usr/bin:/bin"}, {"HOME", home_.path()}, {"COLUMNS", "80"}};
  }

  std::string deb_;
  testsupport::TempDir root_{"orx-package"};
  testsupport::TempDir home_{"orx-home"};
};

TEST_F(Package, IsNamedAfterTheProgramsVersionAndTheMachine) {
  auto version = RunProgram(RunOptions({Path("usr/bin/vm"), "version"}).Env(Env()));
  ASSERT_EQ(version.exit_code, 0) << version.Describe();
  ASSERT_TRUE(version.out.starts_with("v")) << version.out;
  const std::string debian_version = version.out.substr(1, version.out.find('\n') - 1);
  auto arch = RunProgram(RunOptions({"dpkg", "--print-architecture"}));
  ASSERT_EQ(arch.exit_code, 0);
  EXPECT_EQ(fs::path(deb_).filename().string(),
            "orx-vm_" + debian_version + "_" + arch.out.substr(0, arch.out.find('\n')) + ".deb");
  auto fields = RunProgram(RunOptions({"dpkg-deb", "-f", deb_, "Package", "Version", "Depends"}));
  EXPECT_THAT(fields.out, HasSubstr("Package: orx-vm\nVersion: " + debian_version + "\n"));
  // dpkg-shlibdeps found the libraries the program links and those it opens when it needs them;
  // the C++ runtime and the small libraries compiled into the program are no dependency.
  for (const char* library : {"libc6", "libcurl4", "libssl3"}) {
    EXPECT_THAT(fields.out, HasSubstr(library)) << library;
  }
  for (const char* library : {"libstdc++", "libgcc-s", "libfmt", "libfyaml"}) {
    EXPECT_THAT(fields.out, Not(HasSubstr(library))) << library;
  }
}

// The libraries the program opens itself get the minimum versions it needs, not the lowest:
// libcurl's is that of the newest function or option the program uses (curl_multi_poll came in
// 7.66.0, CURLOPT_PROTOCOLS_STR in 7.85.0).
TEST_F(Package, LibrariesOpenedOnDemandNeedTheReleasesTheProgramUses) {
  auto depends = RunProgram(RunOptions({"dpkg-deb", "-f", deb_, "Depends"}));
  ASSERT_EQ(depends.exit_code, 0) << depends.Describe();
  for (const auto& [library, needed] : std::vector<std::pair<std::string, std::string>>{
           {"libcurl4", "7.85.0"},
           {"libssl3", "3.0.0"},
       }) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(depends.out, m, std::regex(library + R"( \(>= ([^)]+)\))"))) << depends.out;
    auto at_least = RunProgram(RunOptions({"dpkg", "--compare-versions", m[1].str(), "ge", needed}));
    EXPECT_EQ(at_least.exit_code, 0) << library << " (>= " << m[1] << ") allows releases before " << needed;
  }
}

// The copyright file in Debian's machine-readable format: the project under Apache-2.0, a stanza
// for each library linked into the program, and the text of every licence a stanza names.
TEST_F(Package, CopyrightFileNamesTheLicencesOfEverythingInTheProgram) {
  const std::string text = testsupport::ReadFile(Path("usr/share/doc/orx-vm/copyright"));
  ASSERT_TRUE(text.starts_with("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
  std::map<std::string, std::string> license_of_files;  // Files: value -> License: synopsis
  std::set<std::string> license_texts;
  std::istringstream paragraphs(std::regex_replace(text, std::regex("\n\n+"), "\f"));
  for (std::string paragraph; std::getline(paragraphs, paragraph, '\f');) {
    std::smatch files, license;
    const bool has_license = std::regex_search(paragraph, license, std::regex("(^|\n)License: ([^\n]+)"));
    // A field goes on in the lines that start with a blank.
    if (std::regex_search(paragraph, files, std::regex("(^|\n)Files: ([^\n]+(\n [^\n]+)*)"))) {
      EXPECT_TRUE(has_license) << paragraph;
      EXPECT_THAT(paragraph, HasSubstr("\nCopyright: ")) << paragraph;
      if (has_license) license_of_files[files[2]] = license[2];
    } else if (has_license && paragraph.starts_with("License: ")) {
      license_texts.insert(license[2]);
      EXPECT_THAT(paragraph, HasSubstr("\n ")) << "no text for " << license[2];
    }
  }
  EXPECT_EQ(license_of_files["*"], "Apache-2.0");
  for (const char* library : {"fmt", "libfyaml", "libutf8proc", "nlohmann", "libstdc++", "libgcc"}) {
    EXPECT_TRUE(std::any_of(license_of_files.begin(), license_of_files.end(),
                            [&](const auto& entry) { return entry.first.find(library) != std::string::npos; }))
        << "no stanza for " << library;
  }
  for (const auto& [files, synopsis] : license_of_files) {
    std::istringstream names(std::regex_replace(synopsis, std::regex(" and "), "\n"));
    for (std::string name; std::getline(names, name);) {
      EXPECT_TRUE(license_texts.count(name)) << files << ": no text for licence " << name;
    }
  }
}

TEST_F(Package, HoldsEachFileWhereDebianLooksForIt) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root_.path())) {
    if (!entry.is_directory()) files.insert(entry.path().lexically_relative(root_.path()).string());
  }
  EXPECT_EQ(files, (std::set<std::string>{
                       "usr/bin/vm",
                       "usr/bin/kubectl-vm",
                       "usr/bin/kubectl_complete-vm",
                       "usr/share/bash-completion/completions/vm",
                       "usr/share/bash-completion/completions/kubectl-vm",
                       "usr/share/zsh/vendor-completions/_vm",
                       "usr/share/zsh/vendor-completions/_kubectl_vm",
                       "usr/share/fish/vendor_completions.d/vm.fish",
                       "usr/share/man/man1/vm.1.gz",
                       "usr/share/man/man1/vm-web-console.1.gz",
                       "usr/share/man/man1/kubectl-vm.1.gz",
                       "usr/share/man/man1/kubectl-vm-web-console.1.gz",
                       "usr/share/man/man1/kubectl_complete-vm.1.gz",
                       "usr/share/doc/orx-vm/copyright",
                       "usr/share/doc/orx-vm/changelog.gz",
                   }));
  for (const char* link : {"usr/bin/kubectl-vm", "usr/bin/kubectl_complete-vm"}) {
    EXPECT_EQ(fs::read_symlink(Path(link)), "vm") << link;
  }
  EXPECT_EQ(fs::read_symlink(Path("usr/share/man/man1/kubectl_complete-vm.1.gz")), "kubectl-vm.1.gz");
}

TEST_F(Package, RunsAsKubectlPluginThroughItsLinks) {
  auto help = RunProgram(RunOptions({Path("usr/bin/kubectl-vm"), "--help"}).Env(Env()));
  EXPECT_EQ(help.exit_code, 0) << help.Describe();
  EXPECT_THAT(help.out, HasSubstr("  kubectl vm [command]\n"));
  auto complete = RunProgram(RunOptions({Path("usr/bin/kubectl_complete-vm"), "web-con"}).Env(Env()));
  EXPECT_EQ(complete.exit_code, 0) << complete.Describe();
  EXPECT_THAT(complete.out, HasSubstr("web-console\t"));
}

// bash-completion loads completions/NAME for the command NAME; the file must then have
// registered a completion function for that name, which completes as bash would call it.
TEST_F(Package, BashCompletionFilesRegisterTheirCommands) {
  for (const std::string name : {"vm", "kubectl-vm"}) {
    auto run = RunProgram(RunOptions({"bash", "--norc", "--noprofile", "-c",
                                      "source \"$1\" || exit 9\n"
                                      "f=$(complete -p \"$2\" | sed -n 's/.* -F \\([^ ]*\\) .*/\\1/p')\n"
                                      "[[ -n $f ]] || exit 8\n"
                                      "COMP_WORDS=(\"$2\" web-con); COMP_CWORD=1\n"
                                      "\"$f\" \"$2\" web-con \"$2\"\n"
                                      "printf '%s\\n' \"${COMPREPLY[@]}\"\n",
                                      "bash", Path("usr/share/bash-completion/completions/" + name), name})
                              .Env(Env()));
    EXPECT_EQ(run.exit_code, 0) << name << ": " << run.Describe();
    EXPECT_EQ(run.out, "web-console\n") << name;
  }
}

// zsh without any start-up file, its completion system looking in the unpacked vendor directory.
TEST_F(Package, ZshFindsTheCompletionInItsVendorDirectory) {
  const std::string zsh = Installed("zsh");
  if (zsh.empty()) GTEST_SKIP() << "zsh is not installed (scripts/install-deps --test installs it)";
  auto env = Env();
  env["TERM"] = "xterm";
  testsupport::PtySession pty;
  auto pid = testsupport::Spawn({{zsh, "-f", "-i"},
                                 testsupport::BuildEnvironment(env, false),
                                 "",
                                 pty.slave(),
                                 pty.slave(),
                                 pty.slave(),
                                 pty.slave()});
  ASSERT_TRUE(pid) << pid.error().message();
  pty.Type("fpath=(" + Path("usr/share/zsh/vendor-completions") + " $fpath); autoload -U compinit; compinit -u -D\r");
  pty.Type("PROMPT='ready> '\r");
  ASSERT_TRUE(pty.Expect("ready> ")) << pty.Screen();
  pty.Type("vm web-con\t");
  EXPECT_TRUE(pty.Expect("vm web-console")) << pty.Screen();
  // kubectl's plugin by its own name has its own registration.
  pty.Type("\x15kubectl-vm web-con\t");
  EXPECT_TRUE(pty.Expect("kubectl-vm web-console")) << pty.Screen();
  pty.Type(
      "\x15"
      "exit\r");
  EXPECT_EQ(testsupport::WaitExit(*pid), 0) << pty.Screen();
}

TEST_F(Package, FishFindsTheCompletionInItsVendorDirectory) {
  if (Installed("fish").empty()) GTEST_SKIP() << "fish is not installed (scripts/install-deps --test installs it)";
  auto run = RunProgram(
      RunOptions({"fish", "--no-config", "-c", "set -p fish_complete_path $argv[1]; complete -C 'vm web-con'",
                  Path("usr/share/fish/vendor_completions.d")})
          .Env(Env()));
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.out, "web-console\tAccess a VM's web console.\n");
}

// Each flag that help lists, with its text, as man shows it: man and help cannot disagree. The
// kubectl pages list the global options once, on kubectl-vm(1), as `kubectl vm options` does.
TEST_F(Package, ManualPagesRenderAndAgreeWithHelp) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> pages = {
      {"vm.1.gz", {"vm", "--help"}},
      {"vm-web-console.1.gz", {"vm", "web-console", "--help"}},
      {"kubectl-vm.1.gz", {"kubectl-vm", "--help"}},
      {"kubectl-vm.1.gz", {"kubectl-vm", "options"}},
      {"kubectl_complete-vm.1.gz", {"kubectl-vm", "options"}},
      {"kubectl-vm-web-console.1.gz", {"kubectl-vm", "web-console", "--help"}},
  };
  const std::regex flag_line(R"(^ +(-\w, )?(--[\w-]+)( \w+)? {3,}(.*)$)");
  for (const auto& [page, help_args] : pages) {
    auto man = RunProgram(RunOptions({"man", "--warnings", "--nh", "--nj", "-l", Path("usr/share/man/man1/" + page)})
                              .Env(Env())
                              .SetEnv("MANWIDTH", "80")
                              .SetEnv("MANPAGER", "cat")
                              .SetEnv("LANG", "C.UTF-8"));
    EXPECT_EQ(man.exit_code, 0) << page << ": " << man.Describe();
    EXPECT_EQ(man.err, "") << page;
    EXPECT_THAT(man.out, HasSubstr("SEE ALSO")) << page;
    const std::string shown = std::regex_replace(man.out, std::regex("[ \n]+"), " ");

    std::vector<std::string> args = {Path("usr/bin/" + help_args.front())};
    args.insert(args.end(), help_args.begin() + 1, help_args.end());
    auto help = RunProgram(RunOptions(args).Env(Env()));
    ASSERT_EQ(help.exit_code, 0) << help.Describe();
    std::istringstream lines(help.out);
    int flags = 0;
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (!std::regex_match(line, m, flag_line)) continue;
      ++flags;
      EXPECT_THAT(shown, HasSubstr(m[1].str() + m[2].str() + m[3].str() + " " + m[4].str())) << page << ": " << line;
    }
    EXPECT_GE(flags, 2) << page << ": no flags found in help\n" << help.out;
  }
}

TEST_F(Package, LintianFindsNeitherErrorNorWarning) {
  auto run = RunProgram(RunOptions({"lintian", "--fail-on", "error,warning", deb_}).Timeout(std::chrono::minutes(5)));
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
}

}  // namespace
}  // namespace orx::testing
