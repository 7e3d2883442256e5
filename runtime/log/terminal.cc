#include "runtime/log/terminal.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/errors/error.h"
#include "platform/fs/write_all.h"
#include "runtime/log/logtype.h"

namespace orx::log {

namespace {
void flushStreams() {
  // Other packages may log from their own static initialisers, before this file's turn.
  static std::ios_base::Init streams_ready;
  std::cout.flush();
  std::clog.flush();
  std::fflush(nullptr);
}
}  // namespace

int writeTerminal(int fd, std::string_view bytes) {
  flushStreams();
  return fs::WriteAll(fd, bytes);
}

std::string stdoutFailureLine(int err) {
  return std::string(GetLogTypeIndicator(kLogTypeError)) +
         errors::FromErrno("Failed to write to standard output", err).message() + "\n";
}

void failStdout(int err) {
  (void)writeTerminal(kStderr, stdoutFailureLine(err));
  exitNow(1);
}

void exitNow(int status) {
  flushStreams();
  std::_Exit(status);
}

}  // namespace orx::log
