#include "cmd/plugin/vm/user_agent.h"

#include <fmt/format.h>

#include "runtime/plugin/buildinfo/buildinfo.h"

namespace orx::vm {

// The version and architecture come from the build; the operating system is always written as
// linux.
std::string UserAgent() { return fmt::format("vm/{} (linux/{})", buildinfo::Version, buildinfo::BinaryArch()); }

}  // namespace orx::vm
