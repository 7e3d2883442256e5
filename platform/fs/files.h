// Small file operations with error values: bounded reads and atomic writes.
//
//   auto text = fs::Read(path, 1 << 20);
//   if (!text && text.error().not_found()) ...;  // absent: not a fault here
//   if (!text) return errors::Fail(text.error());
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "platform/errors/error.h"

namespace orx::fs {

// Why a read failed: the message, and the errno of the call that failed (EFBIG when the content
// is over the limit).
class ReadError : public errors::Error {
 public:
  ReadError(errors::Error error, int err) : errors::Error(std::move(error)), errno_(err) {}
  int errno_value() const { return errno_; }
  bool not_found() const;
  bool too_large() const;

 private:
  int errno_ = 0;
};

// Which files a read takes, and what it does with a FIFO that has no writer yet.
enum class Fifo {
  kWaitForWriter,  // block in open until one comes, as any reader of the file would
  kNoWait,         // read it as empty, so that it cannot stall the program
  kRefuse,         // regular files only: no FIFO, device or socket, which could block or never end
};

// The whole file (or pipe), refused when larger than `limit` bytes or a directory. Errors read
// "open /path: No such file or directory", "read /path: file is larger than N bytes" or, with
// Fifo::kRefuse, "read /path: not a regular file" (errno EINVAL).
std::expected<std::string, ReadError> Read(const std::string& path, std::size_t limit,
                                           Fifo fifo = Fifo::kWaitForWriter);

// Writes through a temporary file in the same directory and a rename, so readers see the old or
// the new content, never a part. Missing directories are made with `dir_mode`.
errors::Status WriteAtomic(const std::string& path, std::string_view content, mode_t file_mode, mode_t dir_mode);

// Removes from `dir` the regular files named like WriteAtomic's temporaries (any name, a dot and
// six letters or digits) that were last changed more than `age` ago: a writer killed between
// writing and renaming leaves one behind, and no writer still at work is that old. Best effort:
// what cannot be read or removed stays.
void RemoveStaleTemporaries(const std::string& dir, std::chrono::seconds age);

// Lexically normal absolute form of `path` (relative to the working directory).
std::string Absolute(const std::string& path);

}  // namespace orx::fs
