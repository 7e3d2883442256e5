// The hidden commands every plugin carries: describe, version, info, post-install,
// generate-docs and lint.
#pragma once

#include <string>

#include "platform/cli/command.h"
#include "runtime/plugin/descriptor.h"

namespace orx::plugin {

inline constexpr const char* kDefaultDocsDir = "docs/cli/commands";

// The value of --docs-dir, shared by every generate-docs command of the process.
extern std::string docsDir;

cli::CommandPtr newDescribeCmd(const std::string& description);
cli::CommandPtr newVersionCmd(const std::string& version);
// These keep a reference to the descriptor and read it when they run.
cli::CommandPtr newInfoCmd(PluginDescriptor* descriptor);
cli::CommandPtr newPostInstallCmd(PluginDescriptor* descriptor);
cli::CommandPtr newGenDocsCmd(PluginDescriptor* descriptor);
cli::RunFunc getGenDocFn(PluginDescriptor* descriptor);

// The one lint command of the process.
const cli::CommandPtr& lintCmd();

std::string getPluginRuntimeVersion();
// Fills in the description and aliases of command-map entries from the commands they name.
void updateCommandLevelMapEntries(cli::Command& command, PluginDescriptor* descriptor);

}  // namespace orx::plugin
