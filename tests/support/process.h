// Running programs from tests: arguments, environment and standard input in, standard output,
// standard error and the exit status out, always within a time limit.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/error.h"

namespace orx::testsupport {

// Changes to the environment: a value sets the variable, nothing removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// RunOptions({BinPath("vm"), "web-console", "web-1"}).Env(cluster.ClientEnv()).Timeout(30s)
struct RunOptions {
  explicit RunOptions(std::vector<std::string> argv = {}) : argv(std::move(argv)) {}

  RunOptions& Env(EnvChanges v) { return env = std::move(v), *this; }
  // Adds one change on top of those already set.
  RunOptions& SetEnv(const std::string& name, std::optional<std::string> value) {
    return env[name] = std::move(value), *this;
  }
  RunOptions& ClearEnv(bool v = true) { return clear_env = v, *this; }
  RunOptions& Stdin(std::string v) { return stdin_data = std::move(v), *this; }
  RunOptions& Cwd(std::string v) { return cwd = std::move(v), *this; }
  RunOptions& Timeout(std::chrono::milliseconds v) { return timeout = v, *this; }
  // The program's standard input or output is this descriptor (the caller keeps it open) instead
  // of a pipe; `stdin_data` is then not used, and `out` stays empty.
  RunOptions& StdinFd(int fd) { return stdin_fd = fd, *this; }
  RunOptions& StdoutFd(int fd) { return stdout_fd = fd, *this; }
  // Standard error goes where standard output goes, so `out` shows the order a terminal would.
  RunOptions& MergeStderr(bool v = true) { return merge_stderr = v, *this; }
  // Standard input and output are a new pseudo-terminal (standard error stays a pipe);
  // `out` is what the terminal shows, line feeds as "\r\n". `stdin_data` is then not used.
  RunOptions& OnTerminal(bool v = true) { return on_terminal = v, *this; }

  std::vector<std::string> argv;  // argv[0] is a path, or a name looked up in PATH
  EnvChanges env;                 // applied on top of this process's environment
  bool clear_env = false;         // start from an empty environment instead
  std::string stdin_data;         // standard input, then end of file
  std::string cwd;                // empty: this process's working directory
  std::chrono::milliseconds timeout{60'000};
  int stdin_fd = -1, stdout_fd = -1;
  bool merge_stderr = false;
  bool on_terminal = false;
};

struct RunResult {
  int exit_code = -1;  // -1 unless the program exited
  int signal = 0;      // the signal that ended it, or 0
  bool timed_out = false;
  std::string out, err;
  std::string error;  // why the program could not be started, or empty

  bool ok() const { return exit_code == 0; }
  // "exit 1", "signal 9", "timed out" and the captured streams, for failure messages.
  std::string Describe() const;
};

// Runs the program to its end, or kills it and its children when the time limit passes.
RunResult RunProgram(const RunOptions& options);

// `<build>/bin/NAME`.
std::string BinPath(std::string_view name);

// The environment `changes` make of this process's one (or of an empty one).
std::vector<std::string> BuildEnvironment(const EnvChanges& changes, bool clear_env);

struct SpawnSpec {
  std::vector<std::string> argv;
  std::vector<std::string> env;
  std::string cwd;
  int stdin_fd = -1, stdout_fd = -1, stderr_fd = -1;  // -1: /dev/null
  // A terminal's slave side: the program gets a session of its own with this as its
  // controlling terminal, so that job control and Ctrl-C work as for a user.
  int controlling_terminal = -1;
};
// Starts the program in its own process group (in its own session with a controlling
// terminal); it is killed if this process dies first.
errors::Result<pid_t> Spawn(const SpawnSpec& spec);
// Waits for the program; its exit status, or 128 plus the signal that ended it; -1 for a
// pid that is not a started child (as after a failed Spawn).
int WaitExit(pid_t pid);

}  // namespace orx::testsupport
