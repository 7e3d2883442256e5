#include "platform/process/run.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace orx::process {

namespace {

using Clock = std::chrono::steady_clock;

errors::Error SystemError(std::string_view what) {
  return errors::Error(fmt::format("{}: {}", what, std::strerror(errno)));
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The program's path: as given when it names a path, else the first match on PATH.
std::string LookPath(const std::string& program, const std::vector<std::string>& env) {
  if (program.find('/') != std::string::npos) return program;
  std::string path_list = "/usr/local/bin:/usr/bin:/bin";
  for (const auto& var : env) {
    if (var.starts_with("PATH=")) path_list = var.substr(5);
  }
  std::size_t start = 0;
  while (start <= path_list.size()) {
    std::size_t end = path_list.find(':', start);
    if (end == std::string::npos) end = path_list.size();
    std::string dir = path_list.substr(start, end - start);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

struct Stream {
  int fd = -1;
  std::string* sink = nullptr;
  bool* truncated = nullptr;
};

// Reads what is there; false at the end of the stream.
bool Drain(Stream& s, std::size_t limit) {
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(s.fd, buffer, sizeof buffer);
    if (n > 0) {
      std::size_t room = limit > s.sink->size() ? limit - s.sink->size() : 0;
      s.sink->append(buffer, std::min(room, static_cast<std::size_t>(n)));
      if (static_cast<std::size_t>(n) > room) *s.truncated = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
}

class Spawn {
 public:
  Spawn() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~Spawn() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
};

}  // namespace

errors::Result<Outcome> Run(const Spec& spec) {
  Outcome result;
  std::string path = LookPath(spec.program, spec.env);
  if (path.empty() || !IsExecutableFile(path)) {
    result.not_found = true;
    return result;
  }
  int out_pipe[2], err_pipe[2] = {-1, -1};
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return errors::Fail(SystemError("pipe"));
  if (!spec.share_stderr && ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return errors::Fail(SystemError("pipe"));
  }
  Spawn sp;
  // Shared descriptors are simply left to be inherited.
  if (!spec.share_stdin) posix_spawn_file_actions_addopen(&sp.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&sp.actions, out_pipe[1], 1);
  if (!spec.share_stderr) posix_spawn_file_actions_adddup2(&sp.actions, err_pipe[1], 2);
  posix_spawn_file_actions_addclosefrom_np(&sp.actions, 3);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&sp.attr, &none);
  posix_spawnattr_setsigdefault(&sp.attr, &all);
  posix_spawnattr_setflags(&sp.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argv_text{spec.program};
  argv_text.insert(argv_text.end(), spec.args.begin(), spec.args.end());
  std::vector<char*> argv, envp;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = spec.env;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, path.c_str(), &sp.actions, &sp.attr, argv.data(), envp.data());
  ::close(out_pipe[1]);
  if (err_pipe[1] >= 0) ::close(err_pipe[1]);
  if (rc != 0) {
    ::close(out_pipe[0]);
    if (err_pipe[0] >= 0) ::close(err_pipe[0]);
    if (rc == ENOENT || rc == EACCES || rc == ENOEXEC) {
      result.not_found = true;
      return result;
    }
    errno = rc;
    return errors::Fail(SystemError("start " + path));
  }
  ::fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
  if (err_pipe[0] >= 0) ::fcntl(err_pipe[0], F_SETFL, O_NONBLOCK);
  Stream streams[2] = {{out_pipe[0], &result.out, &result.out_truncated}, {err_pipe[0], &result.err, &result.err_truncated}};
  // A pidfd wakes the wait when the child ends even if a grandchild keeps its pipes open.
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));

  const bool limited = spec.timeout.count() > 0;
  auto deadline = Clock::now() + spec.timeout;
  bool exited = false;
  int status = 0;
  while (!exited) {
    auto left = limited ? std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()
                        : std::numeric_limits<int>::max();
    if (left <= 0) {
      result.timed_out = true;
      break;
    }
    pollfd fds[3];
    nfds_t n = 0;
    for (auto& s : streams) {
      if (s.fd >= 0) fds[n++] = {s.fd, POLLIN, 0};
    }
    if (pidfd >= 0) fds[n++] = {pidfd, POLLIN, 0};
    // Without a pidfd, wake now and then to notice the child's end.
    int wait_ms = pidfd >= 0 ? (limited ? static_cast<int>(left) : -1) : static_cast<int>(std::min<long long>(left, 50));
    if (::poll(fds, n, wait_ms) < 0 && errno != EINTR) break;
    for (auto& s : streams) {
      if (s.fd >= 0 && !Drain(s, spec.max_output)) {
        ::close(s.fd);
        s.fd = -1;
      }
    }
    if (::waitpid(pid, &status, WNOHANG) == pid) exited = true;
  }
  // What the child wrote before it ended is still in the pipes.
  for (auto& s : streams) {
    if (s.fd >= 0) {
      if (exited) Drain(s, spec.max_output);
      ::close(s.fd);
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  if (!exited) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace orx::process
