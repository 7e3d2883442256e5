/*
 * Reads whole files under a size limit, replaces files through a temporary and a rename, and
 * clears out temporaries left behind. Failed system calls are turned into messages that name the
 * operation and the path, while Read also keeps the errno so that callers can tell causes apart.
 * WriteAtomic and RemoveStaleTemporaries share one naming rule, a dot and six characters after the
 * name, and must change together.
 */
#include "platform/fs/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/fs/unique_fd.h"

namespace orx::fs {

namespace {

errors::Error ErrnoError(std::string_view op, const std::string& path, int err) {
  return errors::FromErrno(fmt::format("{} {}", op, path), err);
}

// Like "mkdir -p": existing directories keep their mode, new ones get `mode` (less the umask).
errors::Status MakeDirs(const std::filesystem::path& dir, mode_t mode) {
  // A bare file name has an empty parent path, which means the working directory, so there is
  // nothing to make.
  if (dir.empty()) return {};
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return errors::Fail(ErrnoError("mkdir", dir.string(), ENOTDIR));
  }
  // Parents come first: for a/b, a is made before a/b. The root is its own parent, and the
  // comparison keeps the recursion from running on there.
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    if (auto s = MakeDirs(dir.parent_path(), mode); !s) return s;
  }
  // EEXIST is accepted because another process may make the directory between the stat and this
  // call.
  if (::mkdir(dir.c_str(), mode) != 0 && errno != EEXIST) return errors::Fail(ErrnoError("mkdir", dir.string(), errno));
  return {};
}

UniqueFd OpenForReading(const std::string& path, Fifo fifo) {
  if (fifo == Fifo::kWaitForWriter) return UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  // Non-blocking only for the open; the reads below block again. A FIFO that is refused is never
  // read, so its open must not wait either.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  // A failed open skips both fcntl calls, so errno is still open's when Read reports it.
  if (int flags = fd ? ::fcntl(fd.get(), F_GETFL) : -1; flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace

bool ReadError::not_found() const { return errno_ == ENOENT; }
bool ReadError::too_large() const { return errno_ == EFBIG; }

std::expected<std::string, ReadError> Read(const std::string& path, std::size_t limit, Fifo fifo) {
  auto fail = [&](std::string_view op, int err) { return std::unexpected(ReadError(ErrnoError(op, path, err), err)); };
  auto too_large = [&] {
    return std::unexpected(
        ReadError(errors::Error(fmt::format("read {}: file is larger than {} bytes", path, limit)), EFBIG));
  };
  UniqueFd fd = OpenForReading(path, fifo);
  if (!fd) return fail("open", errno);
  struct stat st {};
  // Asks about the open descriptor, not the path, so the checks hold for the very file that is
  // read even if the path is replaced meanwhile.
  if (::fstat(fd.get(), &st) != 0) return fail("stat", errno);
  // Opening a directory for reading succeeds, so it is refused here. This comes before the kRefuse
  // check, which would report EINVAL instead of EISDIR.
  if (S_ISDIR(st.st_mode)) return fail("read", EISDIR);
  if (fifo == Fifo::kRefuse && !S_ISREG(st.st_mode)) {
    return std::unexpected(ReadError(errors::Error(fmt::format("read {}: not a regular file", path)), EINVAL));
  }
  // Pipes (KUBECONFIG=<(...)) are read too; the bound below holds for them as for files.
  if (S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) > limit) return too_large();
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("read", errno);
    // A FIFO without a writer also ends here at once, which gives kNoWait its empty result.
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
    // A pipe has no size to check beforehand and a file may grow after fstat. Content of exactly
    // the limit passes; at most one buffer beyond it is held before the read is refused.
    if (content.size() > limit) return too_large();
  }
  return content;
}

errors::Status WriteAtomic(const std::string& path, std::string_view content, mode_t file_mode, mode_t dir_mode) {
  if (auto s = MakeDirs(std::filesystem::path(path).parent_path(), dir_mode); !s) return s;
  // Staying in the same directory keeps the rename within one file system, which rename needs.
  // mkostemp replaces the six X in place, so temp then holds the real name.
  std::string temp = path + ".XXXXXX";
  UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd) return errors::Fail(ErrnoError("create", temp, errno));
  // The errno arrives by value, before unlink can overwrite it.
  auto fail = [&](std::string_view op, int err) {
    ::unlink(temp.c_str());
    return errors::Fail(ErrnoError(op, temp, err));
  };
  // mkostemp makes the file with mode 0600. Setting the mode on the descriptor is not subject to
  // the umask, and it is done before the file gets its final name.
  if (::fchmod(fd.get(), file_mode) != 0) return fail("chmod", errno);
  // A write may take only part of the content, so the next one starts where it stopped.
  for (std::size_t done = 0; done < content.size();) {
    ssize_t n = ::write(fd.get(), content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("write", errno);
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only on close, so this must succeed before the old
  // file is replaced.
  if (int err = fd.Close(); err != 0) return fail("close", err);
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail("rename", errno);
  return {};
}

void RemoveStaleTemporaries(const std::string& dir, std::chrono::seconds age) {
  UniqueFd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir_fd) return;
  // The listing takes a descriptor of its own; the first one names the entries for stat and unlink.
  const int listing_fd = ::dup(dir_fd.get());
  DIR* listing = listing_fd < 0 ? nullptr : ::fdopendir(listing_fd);
  if (listing == nullptr) {
    // fdopendir takes over the descriptor only when it succeeds; after a failure it must be closed
    // here.
    if (listing_fd >= 0) ::close(listing_fd);
    return;
  }
  const auto now = std::chrono::system_clock::now();
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view name(entry->d_name);
    // Eight is one character of name, the dot and the six of the suffix: "f.aB3xZ9" has its dot at
    // 8 - 7 = 1.
    if (name.size() < 8 || name[name.size() - 7] != '.') continue;
    auto suffix = name.substr(name.size() - 6);
    if (!std::all_of(suffix.begin(), suffix.end(), [](char c) {
          return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        })) {
      continue;
    }
    struct stat st {};
    // A symbolic link is judged as itself, not by its target, and so is skipped.
    if (::fstatat(dir_fd.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    // A file exactly `age` old stays, and so does one whose time lies in the future, as its age is
    // negative.
    if (now - std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec) <= age) continue;
    ::unlinkat(dir_fd.get(), entry->d_name, 0);
  }
  ::closedir(listing);
}

// Works on the text alone: "a/../b" becomes "b" under the working directory, with no look at
// whether a is a symbolic link. If the working directory cannot be found, the path comes back
// unchanged.
std::string Absolute(const std::string& path) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(path, ec);
  if (ec) return path;
  return abs.lexically_normal().string();
}

}  // namespace orx::fs
