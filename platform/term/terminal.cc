/*
 * Wraps the POSIX calls a prompt needs and switches the terminal's mode for as long as a RawMode
 * object lives. Switch saves the current mode, records it in globals for the signal clean-up,
 * builds the RawMode with its signal guard and only then applies the new mode. The destructor and
 * RestoreTerminal both put the saved mode back. The globals hold the values of the latest Switch
 * only.
 */
#include "platform/term/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/fs/write_all.h"
#include "platform/term/ask.h"

namespace orx::term {

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

void WriteAll(int fd, std::string_view data) { (void)fs::WriteAll(fd, data); }

errors::Result<unsigned char> ReadByte(int fd) {
  for (;;) {
    unsigned char c = 0;
    ssize_t n = ::read(fd, &c, 1);
    if (n == 1) return c;
    if (n == 0) return errors::Fail(std::string(kEndOfInput));
    if (errno == EINTR) continue;
    return errors::Fail(errors::FromErrno("read input", errno));
  }
}

bool WaitReadable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    int n = ::poll(&p, 1, timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the time ran out. A hang-up or error on the descriptor also counts as readable,
    // and the next read reports it.
    return n > 0;
  }
}

int Columns(int fd) {
  winsize ws{};
  // The call can succeed and still report zero columns, which is treated as unknown.
  if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

namespace {

// What the clean-up of an ending signal needs to put the terminal back.
int g_in = -1;
int g_out = -1;
termios g_saved{};

// Takes no arguments, hence the globals. It calls only tcsetattr and write, which POSIX allows
// inside a signal handler.
void RestoreTerminal() {
  ::tcsetattr(g_in, TCSANOW, &g_saved);
  static constexpr char kShowCursor[] = "\x1b[?25h";
  [[maybe_unused]] ssize_t ignored = ::write(g_out, kShowCursor, sizeof kShowCursor - 1);
}

}  // namespace

errors::Result<std::unique_ptr<RawMode>> RawMode::Enter(int in, int out) { return Switch(in, out, true); }

errors::Result<std::unique_ptr<RawMode>> RawMode::EnterNoEcho(int in, int out) { return Switch(in, out, false); }

errors::Result<std::unique_ptr<RawMode>> RawMode::Switch(int in, int out, bool character_mode) {
  termios saved{};
  if (::tcgetattr(in, &saved) != 0) {
    return errors::Fail(errors::FromErrno("read terminal mode", errno));
  }
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  if (character_mode) {
    // Without ICANON a key arrives before Enter is pressed, and without ISIG Ctrl-C arrives as
    // byte 3 instead of raising SIGINT. With ICRNL cleared below, Enter arrives as a carriage
    // return, 13.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    // A read blocks until one byte is there, so ReadByte can take a result of 0 as the end of
    // input.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
  }

  // Set before the constructor hands RestoreTerminal to the guard; otherwise a signal in between
  // would find no descriptor or mode to restore.
  g_in = in;
  g_out = out;
  g_saved = saved;
  // From here on, the mode is restored however the switch ends.
  std::unique_ptr<RawMode> mode(new RawMode(in, saved));
  // TCSANOW keeps keys typed ahead of the question.
  if (::tcsetattr(in, TCSANOW, &raw) != 0) return errors::Fail(errors::FromErrno("set terminal mode", errno));
  return mode;
}

RawMode::RawMode(int in, const termios& saved) : in_(in), saved_(saved), ending_signals_(RestoreTerminal) {}

// The body runs before the members are destroyed, so the guard still exists while the mode is put
// back.
RawMode::~RawMode() { ::tcsetattr(in_, TCSANOW, &saved_); }

}  // namespace orx::term
