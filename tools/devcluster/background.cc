#include "tools/devcluster/background.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/errors/error.h"
#include "platform/fs/unique_fd.h"

namespace orx::devcluster {
namespace {

// Said on standard error in the form of the command line errors: the server log does not run yet.
void Complain(const errors::Error& error) { std::fprintf(stderr, "devcluster: %s\n", error.message().c_str()); }

}  // namespace

std::optional<int> GoToBackground() {
  auto ready = fs::MakePipe(0);
  if (!ready) {
    Complain(ready.error());
    return 1;
  }
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) {
    Complain(errors::FromErrno("fork", errno));
    return 1;
  }
  if (child == 0) {
    ready->read.Reset();
    ::setsid();
    ::dup2(ready->write.get(), STDOUT_FILENO);
    ready->write.Reset();
    return std::nullopt;
  }
  ready->write.Reset();
  std::string line;
  char c;
  ssize_t n;
  while ((n = ::read(ready->read.get(), &c, 1)) == 1 || (n < 0 && errno == EINTR)) {
    if (n != 1) continue;
    if (c == '\n') break;
    line += c;
  }
  ready->read.Reset();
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
  fs::UniqueFd null_fd(::open("/dev/null", O_RDWR));
  if (!null_fd) return;
  for (int target : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(null_fd.get(), target);
  // Opened as one of the standard descriptors (they were closed): it has to stay open.
  if (null_fd.get() <= STDERR_FILENO) null_fd.Release();
}

}  // namespace orx::devcluster
