#include "platform/fs/unique_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orx::fs {

void UniqueFd::Reset(int fd) {
  // An error of close(2) leaves nothing to do for a descriptor that is merely let go.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int UniqueFd::Close() {
  if (fd_ < 0) return 0;
  return ::close(Release()) == 0 ? 0 : errno;
}

errors::Result<Pipe> MakePipe(int flags) {
  int fds[2];
  if (::pipe2(fds, flags) != 0) return errors::Fail(errors::FromErrno("pipe", errno));
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

}  // namespace orx::fs
