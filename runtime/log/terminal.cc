/*
 * Writes to a descriptor after flushing the C and C++ streams, and ends the process when standard
 * output cannot take a result. FailStdout combines the other three functions: it builds the line,
 * writes it and exits.
 */
#include "runtime/log/terminal.h"

#include <cstdlib>

#include "platform/boundary/standard_streams.h"
#include "platform/errors/error.h"
#include "platform/fs/write_all.h"
#include "runtime/log/logtype.h"

namespace orx::log {

int WriteTerminal(int fd, std::string_view bytes) {
  boundary::FlushStandardStreams();
  return fs::WriteAll(fd, bytes);
}

std::string StdoutFailureLine(int err) {
  return std::string(GetLogTypeIndicator(kLogTypeError)) +
         errors::FromErrno("Failed to write to standard output", err).message() + "\n";
}

// A failed write to standard error is ignored, as no channel is left to report it on.
void FailStdout(int err) {
  (void)WriteTerminal(kStderr, StdoutFailureLine(err));
  ExitNow(1);
}

void ExitNow(int status) {
  // std::_Exit need not flush anything itself, so text still buffered would be lost without this
  // step.
  boundary::FlushStandardStreams();
  std::_Exit(status);
}

}  // namespace orx::log
