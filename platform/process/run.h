// Runs a helper program with a time limit and its standard output captured, bounded in size. Its
// standard input is /dev/null and its standard error captured too, unless it is to share this
// process's (to talk to the user).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/errors/error.h"

namespace orx::process {

struct Spec {
  std::string program;                                          // a path, or a name looked up on the PATH of `env`
  std::vector<std::string> args;                                // after the program name
  std::vector<std::string> env;                                 // "NAME=value", the child's whole environment
  std::chrono::milliseconds timeout{std::chrono::seconds(60)};  // zero: none
  bool share_stdin = false;          // reads this process's standard input instead of /dev/null
  bool share_stderr = false;         // writes to this process's standard error; `err` stays empty
  std::size_t max_output = 1 << 20;  // bytes kept of each stream; more is read and dropped
};

struct Outcome {
  bool not_found = false;  // the program does not exist or is not executable
  bool timed_out = false;  // killed when the time limit passed
  int exit_code = -1;      // -1 when a signal ended it
  int signal = 0;
  std::string out;
  std::string err;
  bool out_truncated = false;
  bool err_truncated = false;
};

// An error only when the system refuses (no pipes, no process); a program that cannot be found,
// fails or hangs is described by the result.
errors::Result<Outcome> Run(const Spec& spec);

}  // namespace orx::process
