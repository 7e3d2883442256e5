/*
 * Holds both sides of one pseudo-terminal. ReadSome moves output from the master into seen_, which
 * only grows; Expect searches it from consumed_ on, while Screen returns it whole and leaves
 * consumed_ alone.
 */
#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace orx::testsupport {

namespace {
// Far above anything a prompt needs; only a broken prompt ever waits this long.
constexpr auto kExpectLimit = std::chrono::seconds(20);
}  // namespace

PtySession::PtySession() {
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 24;
  if (::openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty failed");
  // Children get the slave only as their standard streams, so closing the master hangs up.
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PtySession::~PtySession() {
  if (master_ >= 0) ::close(master_);
  ::close(slave_);
}

void PtySession::Type(std::string_view keys) {
  while (!keys.empty()) {
    // While the slave echoes, typed keys come back as output, so Expect and Screen see them too.
    ssize_t n = ::write(master_, keys.data(), keys.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    keys.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool PtySession::ReadSome(int timeout_ms) {
  if (master_ < 0) return false;
  pollfd p{master_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return false;
  char buf[4096];
  ssize_t n = ::read(master_, buf, sizeof buf);
  if (n <= 0) return false;
  seen_.append(buf, static_cast<std::size_t>(n));
  return true;
}

bool PtySession::Expect(std::string_view text) {
  const auto deadline = std::chrono::steady_clock::now() + kExpectLimit;
  for (;;) {
    // If seen_ is "name: name: ", two calls for "name: " match at 0 and at 6, and a third waits
    // for new output.
    if (auto at = seen_.find(text, consumed_); at != std::string::npos) {
      consumed_ = at + text.size();
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // One read may bring just part of the text, so the search runs again over all that is
    // unconsumed.
    ReadSome(static_cast<int>(left.count()));
  }
}

const std::string& PtySession::Screen() {
  // Output counts as complete after 50 ms of silence.
  while (ReadSome(50)) {
  }
  return seen_;
}

void PtySession::CloseMaster() {
  ::close(master_);
  // ReadSome and the destructor take -1 as closed.
  master_ = -1;
}

}  // namespace orx::testsupport
