#include "runtime/log/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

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
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, -1);
      continue;
    }
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

void exitNow(int status) {
  flushStreams();
  std::_Exit(status);
}

}  // namespace orx::log
