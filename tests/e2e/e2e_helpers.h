// Running the real vm binary against a development cluster started for the test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "platform/text/quote.h"
#include "platform/text/unicode.h"
#include "tests/support/dev_cluster.h"
#include "tests/support/process.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_dir.h"

namespace orx::e2e {

using testsupport::BinPath;
using testsupport::DevCluster;
using testsupport::DevClusterOptions;
using testsupport::RunOptions;
using testsupport::RunProgram;
using testsupport::RunResult;

inline RunResult RunVm(const DevCluster& cluster, std::vector<std::string> args, std::string stdin_data = "") {
  args.insert(args.begin(), BinPath("vm"));
  return RunProgram(RunOptions(std::move(args)).Env(cluster.ClientEnv()).Stdin(std::move(stdin_data)));
}

// vm with all three streams on `pty`, which is also its controlling terminal, as a user runs it.
inline errors::Result<pid_t> SpawnVmOnTerminal(const testsupport::PtySession& pty, const testsupport::EnvChanges& env,
                                               std::vector<std::string> args) {
  args.insert(args.begin(), BinPath("vm"));
  return testsupport::Spawn({std::move(args), testsupport::BuildEnvironment(env, false), "", pty.slave(), pty.slave(),
                             pty.slave(), pty.slave()});
}

// The value of a query parameter of the printed page URL, or "<absent>".
inline std::string QueryParam(const std::string& url, const std::string& key) {
  std::smatch m;
  if (std::regex_search(url, m, std::regex("[?&]" + key + "=([^&\n]*)"))) return m[1];
  return "<absent>";
}

// The URL of the "WebConsole URL: " line, or empty.
inline std::string PrintedUrl(const std::string& out) {
  std::smatch m;
  if (std::regex_search(out, m, std::regex("WebConsole URL: (\\S+)"))) return m[1];
  return "";
}

// The first byte that a terminal would act on (a control other than tab and line feed, a C1
// control, a byte that is not UTF-8), with its offset; empty when there is none.
inline std::string FirstControl(const std::string& s) {
  if (text::ValidUtf8(s) != s) return "a byte that is not UTF-8";
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    bool c1 = c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
              static_cast<unsigned char>(s[i + 1]) <= 0x9f;
    if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7f || c1) {
      return text::Quote(s.substr(i, 2)) + " at " + std::to_string(i);
    }
  }
  return "";
}

inline void ExpectNoControls(const RunResult& run) {
  EXPECT_EQ(FirstControl(run.out), "") << run.Describe();
  EXPECT_EQ(FirstControl(run.err), "") << run.Describe();
}

// kubectl-vm and kubectl_complete-vm as links to the program, in a directory put first on PATH.
struct KubectlPluginDir {
  testsupport::TempDir dir;
  KubectlPluginDir() {
    for (const char* name : {"kubectl-vm", "kubectl_complete-vm"}) {
      EXPECT_EQ(symlink(BinPath("vm").c_str(), dir.Join(name).c_str()), 0);
    }
  }
  std::string Path() const { return dir.path() + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"); }
};

// True when a kubectl is on PATH, for the tests that go through it.
inline bool HaveKubectl() { return RunProgram(RunOptions({"sh", "-c", "command -v kubectl"})).exit_code == 0; }

// The info line between the framework's "Error:" line and the usage hint, or "<no hint>".
inline std::string HintAfterError(const std::string& err) {
  std::smatch m;
  if (std::regex_search(err, m, std::regex("(^|\n)Error: [^\n]*\n\\[i\\] ([^\n]*)\n\\[i\\] Run '"))) return m[2];
  return "<no hint>";
}

// A client configuration with both a kubernetes and a brevant context active.
inline const std::string kTwoActiveContexts =
    "contexts:\n"
    "  - {name: k, contextType: kubernetes}\n"
    "  - {name: p, contextType: brevant, additionalMetadata: {projectName: p1}}\n"
    "currentContext: {kubernetes: k, brevant: p}\n";

}  // namespace orx::e2e
