#include "tools/devcluster/console_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fmt/format.h>

namespace orx::devcluster {
namespace {

// A TCP socket bound to 127.0.0.1:port; returns the fd and sets the bound port.
errors::Result<int> BindLoopback(int port, int* bound_port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return errors::Fail(errors::FromErrno("socket", errno));
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    auto err = errors::FromErrno(fmt::format("bind 127.0.0.1:{}", port), errno);
    ::close(fd);
    return errors::Fail(err);
  }
  *bound_port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

ConsoleListener::~ConsoleListener() { Stop(); }

errors::Status ConsoleListener::Start(int port) {
  auto fd = BindLoopback(port, &port_);
  if (!fd) return errors::Fail(fd.error());
  listen_fd_ = *fd;
  if (::listen(listen_fd_, 64) != 0) return errors::Fail(errors::FromErrno("listen", errno));
  if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) return errors::Fail(errors::FromErrno("pipe", errno));
  thread_ = std::thread([this] { Run(); });
  return {};
}

void ConsoleListener::Run() {
  pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
  while (true) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents & POLLIN) {
      int conn = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn >= 0) ::close(conn);
    }
  }
}

void ConsoleListener::Stop() {
  if (thread_.joinable()) {
    char byte = 0;
    while (::write(stop_pipe_[1], &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  for (int* fd : {&listen_fd_, &stop_pipe_[0], &stop_pipe_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

RefusingPort::~RefusingPort() {
  if (fd_ >= 0) ::close(fd_);
}

errors::Status RefusingPort::Open() {
  auto fd = BindLoopback(0, &port_);
  if (!fd) return errors::Fail(fd.error());
  fd_ = *fd;
  return {};
}

}  // namespace orx::devcluster
