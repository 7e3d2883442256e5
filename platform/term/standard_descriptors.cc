#include "platform/term/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/unique_fd.h"

namespace orx::term {

void OccupyClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    fs::UniqueFd opened(::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY));
    // The lowest free descriptor is this one, since those below it are open by now: it stays.
    if (opened.get() == fd) {
      opened.Release();
    } else if (opened) {
      ::dup2(opened.get(), fd);
    }
  }
}

}  // namespace orx::term
