// The record every plugin is built around, and the JSON form the host tool reads.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/errors/error.h"

namespace orx::plugin {

// The group under which the host tool lists the plugin, e.g. "Run".
using CmdGroup = std::string;
// Interpreted by the host tool only.
using PluginCompletionType = std::int32_t;
// An operation without arguments; the post-install command runs it.
using Hook = std::function<errors::Status()>;

// Places the plugin command at SourceCommandPath (empty: the plugin's root) at
// DestinationCommandPath of the host tool's command tree.
struct CommandMapEntry {
  std::string SourceCommandPath;
  std::string DestinationCommandPath;
  std::string Overrides;
  std::string Description;
  std::vector<std::string> Aliases;
};

struct PluginDescriptor {
  std::string Name;
  std::string Description;
  std::string Version;
  std::string BuildSHA;
  std::string Digest;
  CmdGroup Group;
  std::string DocURL;
  bool Hidden = false;
  PluginCompletionType CompletionType = 0;
  std::vector<std::string> CompletionArgs;
  std::string CompletionCommand;
  std::vector<std::string> Aliases;
  Hook PostInstallHook;
  // Ordered by key so that the JSON form lists the flags in ascending byte order.
  std::map<std::string, bool> DefaultFeatureFlags;
  std::vector<CommandMapEntry> CommandMap;
};

// The JSON object of the descriptor with its members in field order; members that are empty,
// false or zero are left out where the host tool expects them to be (hidden, completionArgs,
// completionCmd, aliases, defaultFeatureFlags, commandMap).
nlohmann::ordered_json ToJson(const CommandMapEntry& entry);
nlohmann::ordered_json ToJson(const PluginDescriptor& descriptor);

}  // namespace orx::plugin
