#include "platform/boundary/process.h"

#include <strings.h>
#include <unistd.h>

namespace orx::boundary {

Process Process::Real() {
  Process process;
  for (Stream* stream : {&process.in, &process.out, &process.err}) stream->terminal = ::isatty(stream->fd) == 1;
  return process;
}

bool Process::DumbTerminal() const { return ::strcasecmp(env.Get("TERM").c_str(), "dumb") == 0; }

}  // namespace orx::boundary
