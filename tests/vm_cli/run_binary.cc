/*
 * Starts a child with an exact environment, collects its two output streams and returns them with
 * its exit status. RunProgram uses two pipes; RunProgramOnTerminal uses a pseudo-terminal and a
 * pipe for standard error; both go through Exec, Drain and Wait. The parent closes its write ends
 * before Drain, because end of file comes only when no writer is left. It waits for the child
 * after Drain, so that a child with much output never blocks on a full pipe while the parent
 * waits.
 */
#include "tests/vm_cli/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace orx::testing {
namespace {

// The pointers lead into the given strings, which must outlive the result and stay unchanged. The
// null at the end is what execve stops at.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Reads both descriptors until each reaches end of file (or, for a terminal, EIO).
void Drain(int out_fd, int err_fd, std::string& out, std::string& err) {
  std::array<pollfd, 2> fds{pollfd{out_fd, POLLIN, 0}, pollfd{err_fd, POLLIN, 0}};
  std::array<std::string*, 2> sinks{&out, &err};
  int open = 2;
  while (open > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // Any event leads to a read, not just POLLIN: a hangup may come alone, and the read then
      // reports the end.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // poll skips negative descriptors, so a finished stream no longer wakes the loop. The
        // descriptor itself is closed by the caller. An interrupted read leaves the stream open
        // for the next round.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

int Wait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

[[noreturn]] void Exec(const std::string& path, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, const std::string& cwd) {
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envp = env;
  // _exit leaves out the exit handlers and the buffered output that the fork copied from the
  // parent. 127 is the shell's status for a command it could not find.
  if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
  ::execve(path.c_str(), CStrings(argv).data(), CStrings(envp).data());
  ::_exit(127);
}

}  // namespace

RunResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                     const std::vector<std::string>& env, const std::string& cwd) {
  int out_pipe[2];
  int err_pipe[2];
  // O_CLOEXEC closes the original ends at execve. The dup2 copies on 1 and 2 do not inherit the
  // flag and stay open for the program.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A program that reads its standard input gets end of file at once instead of waiting.
    int devnull = ::open("/dev/null", O_RDONLY);
    ::dup2(devnull, 0);
    ::dup2(out_pipe[1], 1);
    ::dup2(err_pipe[1], 2);
    Exec(path, args, env, cwd);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  RunResult result;
  Drain(out_pipe[0], err_pipe[0], result.out, result.err);
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  result.status = Wait(pid);
  return result;
}

RunResult RunProgramOnTerminal(const std::string& path, const std::vector<std::string>& args,
                               const std::vector<std::string>& env) {
  int err_pipe[2];
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  int master = -1;
  // forkpty puts the terminal on the child's descriptors 0, 1 and 2; the child then replaces 2
  // with the pipe.
  pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    ::dup2(err_pipe[1], 2);
    Exec(path, args, env, "");
  }
  ::close(err_pipe[1]);
  RunResult result;
  Drain(master, err_pipe[0], result.out, result.err);
  ::close(master);
  ::close(err_pipe[0]);
  result.status = Wait(pid);
  return result;
}

std::string VmPath() { return std::string(ORX_BIN_DIR) + "/vm"; }

}  // namespace orx::testing
