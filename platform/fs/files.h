// Small file operations with error values: bounded reads and atomic writes.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/errors/error.h"

namespace orx::fs {

// The whole file (or pipe), refused when larger than `limit` bytes or a directory. Errors read
// "open /path: No such file or directory"; `errno_out`, when given, receives the errno.
errors::Result<std::string> Read(const std::string& path, std::size_t limit, int* errno_out = nullptr);

// Writes through a temporary file in the same directory and a rename, so readers see the old or
// the new content, never a part. Missing directories are made with `dir_mode`.
errors::Status WriteAtomic(const std::string& path, std::string_view content, mode_t file_mode, mode_t dir_mode);

// Lexically normal absolute form of `path` (relative to the working directory).
std::string Absolute(const std::string& path);

}  // namespace orx::fs
