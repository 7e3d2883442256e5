/*
 * Builds the JSON objects for a descriptor and its command-map entries; the ordered JSON type
 * keeps insertion order, so the order of the assignments is the order of the members.
 */
#include "runtime/plugin/descriptor.h"

namespace orx::plugin {

nlohmann::ordered_json ToJson(const CommandMapEntry& entry) {
  nlohmann::ordered_json j;
  j["srcPath"] = entry.SourceCommandPath;
  j["dstPath"] = entry.DestinationCommandPath;
  j["overrides"] = entry.Overrides;
  j["description"] = entry.Description;
  if (!entry.Aliases.empty()) j["aliases"] = entry.Aliases;
  return j;
}

nlohmann::ordered_json ToJson(const PluginDescriptor& d) {
  nlohmann::ordered_json j;
  j["name"] = d.Name;
  j["description"] = d.Description;
  j["version"] = d.Version;
  j["buildSHA"] = d.BuildSHA;
  j["digest"] = d.Digest;
  j["group"] = d.Group;
  j["docURL"] = d.DocURL;
  // Present only when true, whereas completionType is written even when it is 0.
  if (d.Hidden) j["hidden"] = true;
  j["completionType"] = d.CompletionType;
  if (!d.CompletionArgs.empty()) j["completionArgs"] = d.CompletionArgs;
  if (!d.CompletionCommand.empty()) j["completionCmd"] = d.CompletionCommand;
  if (!d.Aliases.empty()) j["aliases"] = d.Aliases;
  if (!d.DefaultFeatureFlags.empty()) {
    nlohmann::ordered_json flags = nlohmann::ordered_json::object();
    for (const auto& [name, on] : d.DefaultFeatureFlags) flags[name] = on;
    j["defaultFeatureFlags"] = std::move(flags);
  }
  if (!d.CommandMap.empty()) {
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    // Entries keep the vector's current order, which rebuildOrxCommandTree changes when it sorts
    // the map in place.
    for (const auto& entry : d.CommandMap) entries.push_back(ToJson(entry));
    j["commandMap"] = std::move(entries);
  }
  return j;
}

}  // namespace orx::plugin
