/*
 * Runs a loopback listener on a thread of its own and holds a second kind of port that refuses
 * connections. Start binds, listens and opens a pipe before it launches the thread; Run then waits
 * on the socket and the pipe together, and Stop writes to the pipe to end it. Both classes bind
 * through the same helper, but RefusingPort stops short of listening.
 */
#include "tools/devcluster/console_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace orx::devcluster {
namespace {

// A TCP socket bound to 127.0.0.1:port; sets the bound port.
errors::Result<fs::UniqueFd> BindLoopback(int port, int* bound_port) {
  fs::UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket) return errors::Fail(errors::FromErrno("socket", errno));
  const int fd = socket.get();
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // With port 0 the kernel picks a free port at bind, and getsockname writes the real one back
  // into addr.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    return errors::Fail(errors::FromErrno(fmt::format("bind 127.0.0.1:{}", port), errno));
  }
  *bound_port = ntohs(addr.sin_port);
  return socket;
}

}  // namespace

ConsoleListener::~ConsoleListener() { Stop(); }

errors::Status ConsoleListener::Start(int port) {
  auto fd = BindLoopback(port, &port_);
  if (!fd) return errors::Fail(fd.error());
  listen_fd_ = std::move(*fd);
  if (::listen(listen_fd_.get(), 64) != 0) return errors::Fail(errors::FromErrno("listen", errno));
  auto stop = fs::MakePipe(O_CLOEXEC);
  if (!stop) return errors::Fail(stop.error());
  stop_pipe_ = std::move(*stop);
  // Started last, because Run reads both descriptors. After an earlier failure there is no thread
  // to join, and Stop only closes what was opened.
  thread_ = std::thread([this] { Run(); });
  return {};
}

void ConsoleListener::Run() {
  pollfd fds[2] = {{listen_fd_.get(), POLLIN, 0}, {stop_pipe_.read.get(), POLLIN, 0}};
  while (true) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before accepting, so waiting connections cannot delay a stop.
    if (fds[1].revents != 0) return;
    if (fds[0].revents & POLLIN) {
      fs::UniqueFd conn(::accept4(listen_fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));  // closed at once
    }
  }
}

void ConsoleListener::Stop() {
  if (thread_.joinable()) {
    char byte = 0;
    while (::write(stop_pipe_.write.get(), &byte, 1) < 0 && errno == EINTR) {
    }
    // The thread has to be gone before the descriptors close, or it could poll a number already
    // reused for something else.
    thread_.join();
  }
  listen_fd_.Reset();
  stop_pipe_ = {};
}

errors::Status RefusingPort::Open() {
  auto fd = BindLoopback(0, &port_);
  if (!fd) return errors::Fail(fd.error());
  fd_ = std::move(*fd);
  return {};
}

}  // namespace orx::devcluster
