/*
 * Starts programs with fork and exec and collects what they write. RunProgram makes the pipes or
 * the terminal, calls Spawn, closes its copies of the child's ends, then feeds input and drains
 * both outputs in one poll loop until they close or time runs out, and finally reaps the child.
 * Spawn puts the child in a process group of its own, which is what RunProgram kills at the
 * deadline. A caller that uses Spawn directly reaps the child with WaitExit.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

#ifndef ORX_BIN_DIR
#error "ORX_BIN_DIR must name the build's bin directory"
#endif

namespace orx::testsupport {
namespace {

struct Pipe {
  int read = -1, write = -1;
  ~Pipe() { Close(); }
  void Close() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
    read = write = -1;
  }
};

bool MakePipe(Pipe& p) {
  int fds[2];
  // Close-on-exec matters for the ends the parent keeps: a child holding a copy of in.write would
  // never meet the end of its own input.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  p.read = fds[0];
  p.write = fds[1];
  return true;
}

// A pseudo-terminal in the place of a pipe: the program writes to the slave side, the test
// reads the master side.
bool MakeTerminal(Pipe& p) {
  if (::openpty(&p.read, &p.write, nullptr, nullptr, nullptr) != 0) return false;
  return ::fcntl(p.read, F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(p.write, F_SETFD, FD_CLOEXEC) == 0;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

std::string RunResult::Describe() const {
  std::string how = !error.empty() ? "not started: " + error
                    : timed_out    ? "timed out"
                    : signal != 0  ? fmt::format("signal {}", signal)
                                   : fmt::format("exit {}", exit_code);
  return fmt::format("{}\n--- stdout ---\n{}\n--- stderr ---\n{}", how, out, err);
}

std::string BinPath(std::string_view name) { return fmt::format("{}/{}", ORX_BIN_DIR, name); }

std::vector<std::string> BuildEnvironment(const EnvChanges& changes, bool clear_env) {
  std::map<std::string, std::string> env;
  if (!clear_env) {
    for (char** e = environ; *e != nullptr; ++e) {
      std::string_view entry(*e);
      auto eq = entry.find('=');
      if (eq == std::string_view::npos) continue;
      env[std::string(entry.substr(0, eq))] = std::string(entry.substr(eq + 1));
    }
  }
  for (const auto& [name, value] : changes) {
    if (value) {
      env[name] = *value;
    } else {
      env.erase(name);
    }
  }
  std::vector<std::string> out;
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

errors::Result<pid_t> Spawn(const SpawnSpec& spec) {
  if (spec.argv.empty()) return errors::Fail("spawn: no program");
  // Everything the child needs is prepared before fork: after it, only plain system calls.
  std::vector<char*> argv, envp;
  for (const auto& a : spec.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : spec.env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) return errors::Fail(errors::FromErrno("spawn: /dev/null", errno));
  int fds[3] = {spec.stdin_fd >= 0 ? spec.stdin_fd : null_fd, spec.stdout_fd >= 0 ? spec.stdout_fd : null_fd,
                spec.stderr_fd >= 0 ? spec.stderr_fd : null_fd};
  // Tells the parent whether exec worked: success closes the write end through close-on-exec and
  // the parent reads nothing, while a failed chdir or exec sends its errno.
  Pipe status;
  if (!MakePipe(status)) {
    ::close(null_fd);
    return errors::Fail(errors::FromErrno("spawn: pipe", errno));
  }
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(null_fd);
    return errors::Fail(errors::FromErrno("spawn: fork", errno));
  }
  if (pid == 0) {
    // Only a session leader can take a controlling terminal, hence setsid; either branch also
    // makes the child leader of a group whose number is its pid.
    if (spec.controlling_terminal >= 0) {
      ::setsid();
      ::ioctl(spec.controlling_terminal, TIOCSCTTY, 0);
    } else {
      ::setpgid(0, 0);
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, the death signal would never come; a changed
    // parent pid shows that.
    if (::getppid() != parent) ::_exit(127);
    // Through fresh numbers first, so that a stream given as 0, 1 or 2 is not overwritten
    // early; dup2 clears close-on-exec on the final copies.
    for (int& fd : fds) {
      // With stdout given as 2 and stderr as 1, a direct dup2(2, 1) would destroy the old 1 before
      // it was copied to 2.
      if ((fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 10)) < 0) ::_exit(127);
    }
    for (int i = 0; i < 3; ++i) {
      if (::dup2(fds[i], i) < 0) ::_exit(127);
    }
    // The signal mask survives exec, so signals blocked in the test's thread would stay blocked in
    // the program.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!spec.cwd.empty() && ::chdir(spec.cwd.c_str()) != 0) {
      int err = errno;
      [[maybe_unused]] auto n = ::write(status.write, &err, sizeof err);
      ::_exit(127);
    }
    ::execvpe(argv[0], argv.data(), envp.data());
    int err = errno;
    [[maybe_unused]] auto n = ::write(status.write, &err, sizeof err);
    ::_exit(127);
  }
  ::close(null_fd);
  ::close(status.write);
  // The read below meets end of file only once the parent's own write end is closed.
  status.write = -1;
  int child_errno = 0;
  ssize_t n;
  do {
    n = ::read(status.read, &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  // A whole errno means the child is exiting, so it is reaped here and no pid reaches the caller.
  if (n == sizeof child_errno) {
    ::waitpid(pid, nullptr, 0);
    return errors::Fail(errors::FromErrno("spawn " + spec.argv[0], child_errno));
  }
  return pid;
}

int WaitExit(pid_t pid) {
  if (pid <= 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

RunResult RunProgram(const RunOptions& options) {
  RunResult result;
  Pipe in, out, err;
  if (!MakePipe(in) || !(options.on_terminal ? MakeTerminal(out) : MakePipe(out)) || !MakePipe(err)) {
    result.error = std::strerror(errno);
    return result;
  }
  SpawnSpec spec{options.argv, BuildEnvironment(options.env, options.clear_env), options.cwd};
  spec.stdin_fd = options.on_terminal ? out.write : options.stdin_fd >= 0 ? options.stdin_fd : in.read;
  spec.stdout_fd = options.stdout_fd >= 0 ? options.stdout_fd : out.write;
  spec.stderr_fd = options.merge_stderr ? spec.stdout_fd : err.write;
  auto pid = Spawn(spec);
  // While the parent holds these, out.read and err.read would not report the end of output after
  // the program exits.
  CloseFd(in.read);
  CloseFd(out.write);
  CloseFd(err.write);
  if (options.stdin_fd >= 0) CloseFd(in.write);
  if (options.stdout_fd >= 0) CloseFd(out.read);
  if (!pid) {
    result.error = pid.error().message();
    return result;
  }
  ::fcntl(in.write, F_SETFL, O_NONBLOCK);
  std::size_t written = 0;
  if (options.stdin_data.empty() || options.stdin_fd >= 0 || options.on_terminal) CloseFd(in.write);
  auto deadline = std::chrono::steady_clock::now() + options.timeout;
  char buf[65536];
  while (out.read >= 0 || err.read >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // The negative pid reaches the whole group, including children that stayed in it and still
      // hold the pipes open.
      result.timed_out = true;
      ::kill(-*pid, SIGKILL);
      break;
    }
    pollfd fds[3] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}, {in.write, POLLOUT, 0}};
    if (::poll(fds, 3, static_cast<int>(std::min<long long>(left.count(), 1000))) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      int& fd = i == 0 ? out.read : err.read;
      if (fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fd, buf, sizeof buf);
      // On Linux a terminal's master fails with EIO once the slave is closed everywhere; that
      // counts as the end of output like a read of 0.
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        CloseFd(fd);
      }
    }
    if (in.write >= 0 && fds[2].revents != 0) {
      ssize_t n = ::write(in.write, options.stdin_data.data() + written, options.stdin_data.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // EAGAIN only means the pipe is full, and the rest goes out in a later round; closing after
      // the last byte gives the program its end of file.
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == options.stdin_data.size()) CloseFd(in.write);
    }
  }
  CloseFd(in.write);
  int status = 0;
  // The streams can close before the program ends, so the wait is bounded too.
  while (true) {
    // After a kill the wait may block, as SIGKILL cannot be ignored; before it, WNOHANG lets the
    // loop look at the deadline about every 5 ms.
    pid_t done = ::waitpid(*pid, &status, result.timed_out ? 0 : WNOHANG);
    if (done == *pid || (done < 0 && errno != EINTR)) break;
    if (done == 0 && std::chrono::steady_clock::now() >= deadline) {
      result.timed_out = true;
      ::kill(-*pid, SIGKILL);
    } else if (done == 0) {
      ::usleep(5000);
    }
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace orx::testsupport
