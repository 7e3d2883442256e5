// Low-level terminal access for the prompt facility: whole writes, byte reads that report a
// closed input, the window width and raw mode.
#pragma once

#include <termios.h>

#include <memory>
#include <string_view>

#include "platform/errors/error.h"
#include "platform/term/ending_signals.h"

namespace orx::term {

bool IsTerminal(int fd);

// Writes everything, retrying short writes; a failed write is dropped, since a prompt that
// cannot draw still reads its answer.
void WriteAll(int fd, std::string_view data);

// One byte; kEndOfInput when the input is closed (read returns 0), an error naming the cause
// when reading fails (EIO once the terminal has gone away).
errors::Result<unsigned char> ReadByte(int fd);

// Whether a byte arrives within the timeout, used to tell a lone Escape from a key sequence.
bool WaitReadable(int fd, int timeout_ms);

// Columns of the terminal on fd, 80 when unknown.
int Columns(int fd);

// Puts a terminal into character-at-a-time mode without echo or signal keys, and restores the
// saved mode when destroyed. While it is active, SIGTERM, SIGHUP, SIGQUIT and SIGINT from
// outside restore the terminal (and show the cursor on `out`) before the previous handling of
// the signal runs.
class RawMode {
 public:
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  ~RawMode();

  static errors::Result<std::unique_ptr<RawMode>> Enter(int in, int out);
  // Keeps line editing by the terminal and only stops the echo, for hidden input read a line
  // at a time.
  static errors::Result<std::unique_ptr<RawMode>> EnterNoEcho(int in, int out);

 private:
  static errors::Result<std::unique_ptr<RawMode>> Switch(int in, int out, bool character_mode);
  RawMode(int in, const termios& saved);
  int in_;
  termios saved_;
  EndingSignalGuard ending_signals_;
};

}  // namespace orx::term
