// Whole-line writes to the process's standard output and error.
#pragma once

#include <string_view>

namespace orx::log {

inline constexpr int kStdout = 1;
inline constexpr int kStderr = 2;

// Flushes what the C and C++ streams hold first, so that lines reach the terminal in the order
// they were produced whichever way they were written, then writes the bytes with write(2).
// Errors are ignored: a closed terminal must not stop the program.
void writeTerminal(int fd, std::string_view bytes);

// Flushes the C and C++ output streams and ends the process at once with the status, without
// running destructors that another thread may still depend on.
[[noreturn]] void exitNow(int status);

}  // namespace orx::log
