// Whole-line writes to the process's standard output and error.
#pragma once

#include <string>
#include <string_view>

namespace orx::log {

inline constexpr int kStdout = 1;
inline constexpr int kStderr = 2;

// Flushes what the C and C++ streams hold first, so that lines reach the terminal in the order
// they were produced whichever way they were written, then writes the bytes with write(2),
// waiting while a non-blocking descriptor is full. Returns 0, or the errno of the write that
// failed (EIO for one that wrote nothing); the caller decides whether that matters.
int WriteTerminal(int fd, std::string_view bytes);

// The error line for output that could not be delivered, whichever way it was written:
// "[x] Failed to write to standard output: <cause>" and a line feed.
std::string StdoutFailureLine(int err);

// Writes that line on standard error and ends the process with status 1: a result that did not
// reach its reader must not look like success.
[[noreturn]] void FailStdout(int err);

// Flushes the C and C++ output streams and ends the process at once with the status, without
// running destructors that another thread may still depend on.
[[noreturn]] void ExitNow(int status);

}  // namespace orx::log
