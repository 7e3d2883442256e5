// The command tree as kubectl's plugin: kubectl's words, connection flags, -v and help layout.
#pragma once

#include "cmd/plugin/vm/run_context.h"
#include "runtime/plugin/plugin.h"

namespace orx::vm {

// Adds kubectl's connection flags and -v/--v (stored in `ctx`), lists the connection flags on
// "kubectl vm options" alone, lists `version` and gives the root --version, and words the root's
// help for kubectl users. `ctx` must outlive the plugin.
void ShapeForKubectl(plugin::Plugin& plugin, const plugin::PluginDescriptor& descriptor, RunContext& ctx);

}  // namespace orx::vm
