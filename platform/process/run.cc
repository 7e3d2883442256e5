#include "platform/process/run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <expected>
#include <limits>
#include <optional>

#include "platform/fs/unique_fd.h"

namespace orx::process {

namespace {

using Clock = std::chrono::steady_clock;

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
  fs::UniqueFd fd;
  std::string* sink = nullptr;
  bool* truncated = nullptr;
};

// Reads what is there; false at the end of the stream.
bool Drain(Stream& s, std::size_t limit) {
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(s.fd.get(), buffer, sizeof buffer);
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

// The child's standard output and error: pipes, unless standard error is shared.
struct ChildOutput {
  fs::Pipe out;
  std::optional<fs::Pipe> err;
};

errors::Result<ChildOutput> MakeOutputPipes(bool share_stderr) {
  auto out = fs::MakePipe(O_CLOEXEC);
  if (!out) return errors::Fail(out.error());
  ChildOutput pipes{std::move(*out), std::nullopt};
  if (share_stderr) return pipes;
  auto err = fs::MakePipe(O_CLOEXEC);
  if (!err) return errors::Fail(err.error());
  pipes.err = std::move(*err);
  return pipes;
}

// Starts the program: its process id, or the error number posix_spawn gave.
std::expected<pid_t, int> StartChild(const Spec& spec, const std::string& path, const ChildOutput& pipes) {
  Spawn sp;
  // Shared descriptors are simply left to be inherited.
  if (!spec.share_stdin) posix_spawn_file_actions_addopen(&sp.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&sp.actions, pipes.out.write.get(), 1);
  if (pipes.err) posix_spawn_file_actions_adddup2(&sp.actions, pipes.err->write.get(), 2);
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
  if (rc != 0) return std::unexpected(rc);
  return pid;
}

enum class End { kExited, kTimedOut, kPollFailed };

// Collects the child's output until it ends (its wait status in `status`) or the time limit passes.
End Collect(const Spec& spec, pid_t pid, Stream (&streams)[2], int& status) {
  for (auto& s : streams) {
    if (s.fd) ::fcntl(s.fd.get(), F_SETFL, O_NONBLOCK);
  }
  // A pidfd wakes the wait when the child ends even if a grandchild keeps its pipes open.
  fs::UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  const bool limited = spec.timeout.count() > 0;
  auto deadline = Clock::now() + spec.timeout;
  for (;;) {
    auto left = limited ? std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()
                        : std::numeric_limits<int>::max();
    if (left <= 0) return End::kTimedOut;
    pollfd fds[3];
    nfds_t n = 0;
    for (auto& s : streams) {
      if (s.fd) fds[n++] = {s.fd.get(), POLLIN, 0};
    }
    if (pidfd) fds[n++] = {pidfd.get(), POLLIN, 0};
    // Without a pidfd, wake now and then to notice the child's end.
    int wait_ms = pidfd ? (limited ? static_cast<int>(left) : -1) : static_cast<int>(std::min<long long>(left, 50));
    if (::poll(fds, n, wait_ms) < 0 && errno != EINTR) return End::kPollFailed;
    for (auto& s : streams) {
      if (s.fd && !Drain(s, spec.max_output)) s.fd.Reset();
    }
    if (::waitpid(pid, &status, WNOHANG) == pid) return End::kExited;
  }
}

}  // namespace

errors::Result<Outcome> Run(const Spec& spec) {
  Outcome result;
  std::string path = LookPath(spec.program, spec.env);
  if (path.empty() || !IsExecutableFile(path)) {
    result.not_found = true;
    return result;
  }
  auto pipes = MakeOutputPipes(spec.share_stderr);
  if (!pipes) return errors::Fail(pipes.error());
  auto pid = StartChild(spec, path, *pipes);
  // Only the child writes; the pipes end when it (and whatever inherited them) is done.
  pipes->out.write.Reset();
  if (pipes->err) pipes->err->write.Reset();
  if (!pid) {
    int rc = pid.error();
    if (rc == ENOENT || rc == EACCES || rc == ENOEXEC) {
      result.not_found = true;
      return result;
    }
    return errors::Fail(errors::FromErrno("start " + path, rc));
  }
  Stream streams[2] = {{std::move(pipes->out.read), &result.out, &result.out_truncated},
                       {pipes->err ? std::move(pipes->err->read) : fs::UniqueFd(), &result.err, &result.err_truncated}};
  int status = 0;
  End end = Collect(spec, *pid, streams, status);
  result.timed_out = end == End::kTimedOut;
  const bool exited = end == End::kExited;
  // What the child wrote before it ended is still in the pipes.
  for (auto& s : streams) {
    if (s.fd && exited) Drain(s, spec.max_output);
  }
  if (!exited) {
    ::kill(*pid, SIGKILL);
    while (::waitpid(*pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace orx::process
