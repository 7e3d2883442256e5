// Whole writes to a descriptor.
#pragma once

#include <string_view>

namespace orx::fs {

// Writes every byte, retrying after signals and short writes and waiting while a non-blocking
// descriptor is full. Returns 0, or the errno of the write that failed (EIO for one that wrote
// nothing).
int WriteAll(int fd, std::string_view bytes);

}  // namespace orx::fs
