/*
 * Builds the Process that stands for the running program, with an environment that reads live
 * variables and clocks that are asked at each call.
 */
#include "platform/boundary/process.h"

#include <strings.h>
#include <unistd.h>

namespace orx::boundary {

Process Process::Real() {
  Process process;
  process.env = Environment::Running();
  process.in.fd = STDIN_FILENO;
  process.out.fd = STDOUT_FILENO;
  process.err.fd = STDERR_FILENO;
  // Must follow the descriptor assignments, as isatty is asked about each fd.
  for (Stream* stream : {&process.in, &process.out, &process.err}) stream->terminal = ::isatty(stream->fd) == 1;
  process.now = [] { return std::chrono::system_clock::now(); };
  process.monotonic = [] { return std::chrono::steady_clock::now(); };
  process.host_tool = "orx";
  return process;
}

Environment Process::RealEnvironment() { return Environment::Running(); }

// Case is ignored, and an unset TERM reads as empty, which is not dumb.
bool Process::DumbTerminal() const { return ::strcasecmp(env.Get("TERM").c_str(), "dumb") == 0; }

}  // namespace orx::boundary
