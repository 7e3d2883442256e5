#include "tools/devcluster/background.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/errors/error.h"

namespace orx::devcluster {
namespace {

// Said on standard error in the form of the command line errors: the server log does not run yet.
void Complain(const errors::Error& error) { std::fprintf(stderr, "devcluster: %s\n", error.message().c_str()); }

}  // namespace

std::optional<int> GoToBackground() {
  int ready[2];
  if (::pipe(ready) != 0) {
    Complain(errors::FromErrno("pipe", errno));
    return 1;
  }
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) {
    Complain(errors::FromErrno("fork", errno));
    return 1;
  }
  if (child == 0) {
    ::close(ready[0]);
    ::setsid();
    ::dup2(ready[1], STDOUT_FILENO);
    ::close(ready[1]);
    return std::nullopt;
  }
  ::close(ready[1]);
  std::string line;
  char c;
  ssize_t n;
  while ((n = ::read(ready[0], &c, 1)) == 1 || (n < 0 && errno == EINTR)) {
    if (n != 1) continue;
    if (c == '\n') break;
    line += c;
  }
  ::close(ready[0]);
  if (line.empty()) {
    // The child said why on standard error; collect it so it leaves no zombie behind.
    int status = 0;
    ::waitpid(child, &status, 0);
    return 1;
  }
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "devcluster: serving in the background as process %d; stop it with: kill %d\n",
               static_cast<int>(child), static_cast<int>(child));
  return 0;
}

void ReleaseStreams() {
  std::fflush(nullptr);
  int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd < 0) return;
  ::dup2(null_fd, STDIN_FILENO);
  ::dup2(null_fd, STDOUT_FILENO);
  ::dup2(null_fd, STDERR_FILENO);
  if (null_fd > STDERR_FILENO) ::close(null_fd);
}

}  // namespace orx::devcluster
