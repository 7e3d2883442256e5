/*
 * Appends one block of bytes to a log file per call and keeps no descriptor or other state between
 * calls. The path is split, the directory chain is made, then the file is opened, written once and
 * closed. A failure goes to the caller's callback and ends the process, so a return means write
 * accepted all the bytes.
 */
#include "runtime/log/filewriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/errors/error.h"
#include "platform/fs/unique_fd.h"
#include "platform/path/clean.h"
#include "runtime/log/terminal.h"

namespace orx::log {

// "a/b/x.log" passes "a/b/" to Clean. Keeping the slash means "/x.log" passes "/", not an empty
// string.
std::pair<std::string, std::string> SplitLogPath(std::string_view path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {".", std::string(path)};
  return {path::Clean(path.substr(0, slash + 1)), std::string(path.substr(slash + 1))};
}

namespace {

// mkdir -p with owner-only permissions; directories that exist are left as they are.
bool MakeDirectories(const std::string& dir) {
  struct stat st {};
  // The recursion below ends at the first ancestor that exists; a non-directory there fails the
  // whole chain.
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::size_t slash = dir.rfind('/');
  // With slash at 0, as in "/a", the parent is the root and needs no making.
  if (slash != std::string::npos && slash > 0 && !MakeDirectories(dir.substr(0, slash))) return false;
  if (::mkdir(dir.c_str(), 0700) == 0) return true;
  // Another process may have made the directory since the stat above, so EEXIST succeeds if a
  // directory is there now.
  return errno == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

[[noreturn]] void ReportAndExit(const std::function<void(std::string_view)>& report, std::string_view message) {
  report(message);
  ExitNow(1);
}

}  // namespace

void fileWriter(std::string_view path, std::string_view bytes, const std::function<void(std::string_view)>& report) {
  auto [dir, base] = SplitLogPath(path);
  if (!MakeDirectories(dir)) ReportAndExit(report, "Unable to create log directory: " + dir);
  std::string file = dir == "/" ? "/" + base : dir + "/" + base;
  fs::UniqueFd fd;
  do {
    // O_APPEND puts each write at the file's current end, even with several writers.
    fd.Reset(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  } while (!fd && errno == EINTR);
  if (!fd) ReportAndExit(report, errors::FromErrno("open " + file, errno).message());
  ssize_t n = -1;
  do {
    n = ::write(fd.get(), bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    // Closing the descriptor can change errno, so it is saved first.
    int err = errno;
    fd.Reset();
    ReportAndExit(report, errors::FromErrno("write " + file, err).message());
  }
  // A short write sets no errno, hence the fixed text.
  if (static_cast<std::size_t>(n) != bytes.size()) {
    fd.Reset();
    ReportAndExit(report, "write " + file + ": short write");
  }
}

}  // namespace orx::log
