/*
 * Loops over write(2), shrinking the view from the front until nothing is left.
 */
#include "platform/fs/write_all.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace orx::fs {

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Without the poll, a full non-blocking descriptor would make this loop spin.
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

}  // namespace orx::fs
