#include "platform/term/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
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
    return n > 0;
  }
}

int Columns(int fd) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

namespace {

// What the signal handler needs to put the terminal back; only async-signal-safe calls use it.
constexpr std::array<int, 4> kRestoringSignals = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
volatile sig_atomic_t g_active = 0;
int g_in = -1;
int g_out = -1;
termios g_saved{};
std::array<struct sigaction, kRestoringSignals.size()> g_previous{};
std::array<bool, kRestoringSignals.size()> g_installed{};

void RestoreAndResignal(int sig) {
  if (g_active) {
    ::tcsetattr(g_in, TCSANOW, &g_saved);
    static constexpr char kShowCursor[] = "\x1b[?25h";
    [[maybe_unused]] ssize_t ignored = ::write(g_out, kShowCursor, sizeof kShowCursor - 1);
    g_active = 0;
  }
  for (std::size_t i = 0; i < kRestoringSignals.size(); ++i) {
    if (kRestoringSignals[i] == sig) ::sigaction(sig, &g_previous[i], nullptr);
  }
  ::raise(sig);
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
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
  }

  g_in = in;
  g_out = out;
  g_saved = saved;
  struct sigaction action {};
  action.sa_handler = RestoreAndResignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kRestoringSignals.size(); ++i) {
    // An ignored signal stays ignored: it would not end the process, so nothing to restore.
    ::sigaction(kRestoringSignals[i], nullptr, &g_previous[i]);
    g_installed[i] = g_previous[i].sa_handler != SIG_IGN || (g_previous[i].sa_flags & SA_SIGINFO);
    if (g_installed[i]) ::sigaction(kRestoringSignals[i], &action, nullptr);
  }
  g_active = 1;

  // TCSANOW keeps keys typed ahead of the question.
  if (::tcsetattr(in, TCSANOW, &raw) != 0) {
    int err = errno;
    std::unique_ptr<RawMode> undo(new RawMode(in, saved));
    return errors::Fail(errors::FromErrno("set terminal mode", err));
  }
  return std::unique_ptr<RawMode>(new RawMode(in, saved));
}

RawMode::~RawMode() {
  ::tcsetattr(in_, TCSANOW, &saved_);
  g_active = 0;
  for (std::size_t i = 0; i < kRestoringSignals.size(); ++i) {
    if (g_installed[i]) ::sigaction(kRestoringSignals[i], &g_previous[i], nullptr);
  }
}

}  // namespace orx::term
