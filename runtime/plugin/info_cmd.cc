/*
 * Prints the plugin descriptor as one line of JSON with the runtime version and binary
 * architecture added. Before that it fills gaps in the command map from the command tree, reached
 * through the parent of the running command.
 */
#include <ostream>

#include "platform/text/json.h"
#include "runtime/plugin/buildinfo/buildinfo.h"
#include "runtime/plugin/builtin_commands.h"
#include "runtime/plugin/command_path.h"

namespace orx::plugin {

std::string getPluginRuntimeVersion() { return buildinfo::RuntimeVersion(); }

void updateCommandLevelMapEntries(cli::Command& command, PluginDescriptor* descriptor) {
  if (descriptor == nullptr || descriptor->CommandMap.empty()) return;
  cli::Command* root = command.Parent();
  if (root == nullptr) return;
  for (auto& entry : descriptor->CommandMap) {
    if (entry.SourceCommandPath.empty()) continue;
    auto found = getSourceCommandByPath(*root, entry.SourceCommandPath);
    if (!found || found->first == nullptr) continue;
    // Values already in the entry win. The filling writes into the shared descriptor, so it must
    // come before ToJson and stays in place afterwards.
    if (entry.Aliases.empty()) entry.Aliases = found->first->aliases;
    if (entry.Description.empty()) entry.Description = found->first->short_help;
  }
}

cli::CommandPtr newInfoCmd(PluginDescriptor* descriptor) {
  auto cmd = cli::Command::New("info");
  cmd->short_help = "Plugin info";
  cmd->hidden = true;
  cmd->run = [descriptor](cli::Command& c, const cli::Args&) -> errors::Status {
    updateCommandLevelMapEntries(c, descriptor);
    nlohmann::ordered_json info = ToJson(*descriptor);
    info["pluginRuntimeVersion"] = getPluginRuntimeVersion();
    info["binaryArch"] = buildinfo::BinaryArch();
    std::string line;
    // A JSON exception is turned into a failed Status here, and nothing has been written to the
    // output by then.
    try {
      line = text::JsonCompact(info);
    } catch (const nlohmann::json::exception& e) {
      return errors::Fail(e.what());
    }
    c.OutOrStdout() << line << '\n';
    return {};
  };
  return cmd;
}

}  // namespace orx::plugin
