#include "runtime/plugin/command_map.h"

#include <algorithm>

#include "runtime/plugin/command_path.h"

namespace orx::plugin {
namespace {

// The framework's default help command.
constexpr const char* kHelpCommandUse = "help [command]";

}  // namespace

void rebuildOrxCommandTree(cli::Command& host_root, const cli::CommandPtr& plugin_root, PluginDescriptor* descriptor) {
  host_root.AddCommand(plugin_root);
  if (descriptor == nullptr || descriptor->CommandMap.empty()) return;

  // Descending byte order puts deeper commands before their ancestors, and the whole-plugin
  // entry (empty source path) last.
  std::stable_sort(
      descriptor->CommandMap.begin(), descriptor->CommandMap.end(),
      [](const CommandMapEntry& a, const CommandMapEntry& b) { return a.SourceCommandPath > b.SourceCommandPath; });
  for (const auto& entry : descriptor->CommandMap) {
    auto [source, parent] =
        findSubCommandByHierarchy(*plugin_root, hierarchyFromPath(entry.SourceCommandPath), matchOnCommandName);
    (void)parent;
    // An entry that names no command of the plugin has nothing to document.
    if (source == nullptr) continue;
    mapCommand(host_root, deepCopy(*source), &entry);
    if (source == plugin_root.get()) plugin_root->hidden = true;
  }
}

void mapCommand(cli::Command& host_root, const cli::CommandPtr& copy, const CommandMapEntry* entry) {
  if (entry == nullptr || entry->DestinationCommandPath.empty()) return;
  const auto words = hierarchyFromPath(entry->DestinationCommandPath);
  for (std::size_t i = 1; i <= words.size(); ++i) {
    std::vector<std::string> prefix(words.begin(), words.begin() + static_cast<long>(i));
    auto [found, parent] = findSubCommandByHierarchy(host_root, prefix, matchOnCommandName);
    if (parent == nullptr) return;
    if (found != nullptr) continue;  // at the last word: the destination is taken
    const std::string& word = words[i - 1];
    if (i < words.size()) {
      parent->AddCommand(cli::Command::New(word));
      continue;
    }
    copy->hidden = false;
    if (!entry->Description.empty()) copy->short_help = entry->Description;
    if (!entry->Aliases.empty()) {
      std::vector<std::string> aliases{word};
      aliases.insert(aliases.end(), entry->Aliases.begin(), entry->Aliases.end());
      copy->aliases = std::move(aliases);
    }
    copy->use = word;
    parent->AddCommand(copy);
  }
}

cli::CommandPtr deepCopy(const cli::Command& command) {
  cli::CommandPtr copy = command.ShallowCopy();
  cloneChildCommands(*copy);
  return copy;
}

void cloneChildCommands(cli::Command& copy) {
  for (const auto& child : copy.Commands()) {
    cli::CommandPtr child_copy = child->ShallowCopy();
    cloneChildCommands(*child_copy);
    cli::Command* original_parent = child->Parent();
    copy.RemoveCommand(child.get());
    copy.AddCommand(child_copy);
    // Removing the child from the copy cleared its parent link; give it back to its parent.
    if (original_parent != nullptr && original_parent != &copy) {
      original_parent->RemoveCommand(child.get());
      original_parent->AddCommand(child);
    }
    if (child->use == kHelpCommandUse) copy.SetHelpCommand(child_copy);
  }
}

}  // namespace orx::plugin
