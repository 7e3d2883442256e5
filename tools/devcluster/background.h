// --background: the command returns once the cluster accepts connections, and the cluster
// goes on serving in a session of its own.
#pragma once

#include <optional>

namespace orx::devcluster {

// Forks. In the parent, waits until the child's server prints its address, prints it and how to
// stop the child, and returns the parent's exit status. In the child, returns nothing; the
// child's standard output then goes to the parent until ReleaseStreams.
std::optional<int> GoToBackground();

// In the background child, once the address is printed: the terminal is left alone from now on.
void ReleaseStreams();

}  // namespace orx::devcluster
