// Descriptors and command-map entries for the plugin runtime's tests.
#pragma once

#include <string>

#include "runtime/plugin/descriptor.h"

namespace orx::testing {

// A valid descriptor shaped like the vm plugin's.
inline plugin::PluginDescriptor VmLikeDescriptor() {
  plugin::PluginDescriptor d;
  d.Name = "vm";
  d.Description = "VM Plugin for ORX Workload CLI";
  d.Version = "v8.0.3";
  d.Group = "Run";
  return d;
}

inline plugin::CommandMapEntry MapEntry(std::string source, std::string destination) {
  plugin::CommandMapEntry e;
  e.SourceCommandPath = std::move(source);
  e.DestinationCommandPath = std::move(destination);
  return e;
}

}  // namespace orx::testing
