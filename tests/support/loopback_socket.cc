/*
 * Opens loopback listeners and moves bytes over blocking sockets; ReadHead waits through Readable
 * in slices of 100 ms, so it sees a stop request soon even when the peer is silent.
 */
#include "tests/support/loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orx::testsupport {

int ListenOnLoopback(int* port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // Port 0 in addr makes the kernel pick a free one at bind; getsockname then reads it back.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    std::fprintf(stderr, "test server: cannot listen on 127.0.0.1: %s\n", std::strerror(errno));
    std::abort();
  }
  *port = ntohs(addr.sin_port);
  return fd;
}

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 100) > 0;
}

std::string ReadHead(int fd, const std::atomic<bool>& stop) {
  std::string head;
  // The size limit ends a head that never reaches its blank line, so callers must check for one.
  while (!stop && head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    if (!Readable(fd)) continue;
    char c;
    if (::read(fd, &c, 1) != 1) break;
    head += c;
  }
  return head;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would kill
    // the test program.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace orx::testsupport
