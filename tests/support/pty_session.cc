#include "tests/term/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace orx::testing {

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
    if (auto at = seen_.find(text, consumed_); at != std::string::npos) {
      consumed_ = at + text.size();
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    ReadSome(static_cast<int>(left.count()));
  }
}

const std::string& PtySession::Screen() {
  while (ReadSome(50)) {
  }
  return seen_;
}

void PtySession::CloseMaster() {
  ::close(master_);
  master_ = -1;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int in, int out,
            int err, int terminal) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::setsid();
  if (terminal >= 0) ::ioctl(terminal, TIOCSCTTY, 0);
  // Through fresh numbers first, so that a stream given as 0, 1 or 2 is not overwritten early.
  int fds[3] = {::fcntl(in, F_DUPFD_CLOEXEC, 10), ::fcntl(out, F_DUPFD_CLOEXEC, 10),
                ::fcntl(err, F_DUPFD_CLOEXEC, 10)};
  for (int i = 0; i < 3; ++i) ::dup2(fds[i], i);
  ::execve(args[0], args.data(), envp.data());
  ::_exit(127);
}

int WaitExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace orx::testing
