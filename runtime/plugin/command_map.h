// The documentation tree: the plugin under the host tool's root, with copies of its commands at
// the destinations of the descriptor's command map.
#pragma once

#include "platform/cli/command.h"
#include "runtime/plugin/descriptor.h"

namespace orx::plugin {

// Adds the plugin root under the host root and places a copy of each mapped source command at
// its destination. Sorts the descriptor's command map in place (deepest source paths first).
// A mapped plugin root is hidden, so that it is documented at its destination only.
void rebuildOrxCommandTree(cli::Command& host_root, const cli::CommandPtr& plugin_root, PluginDescriptor* descriptor);

// Places `copy` at the entry's destination below the host root, creating empty intermediate
// commands; a destination that is already taken keeps its command and the copy is dropped.
void mapCommand(cli::Command& host_root, const cli::CommandPtr& copy, const CommandMapEntry* entry);

// A copy of the command and its whole subtree; flag sets, annotations and hooks are shared
// with the originals, which keep their own children and parents.
cli::CommandPtr deepCopy(const cli::Command& command);
void cloneChildCommands(cli::Command& copy);

}  // namespace orx::plugin
