#include "cmd/plugin/vm/descriptor.h"

#include "runtime/plugin/buildinfo/buildinfo.h"

namespace orx::vm {

plugin::PluginDescriptor& descriptor() {
  // Built on first use rather than during static initialisation, so that the build values it
  // copies are certain to exist.
  static plugin::PluginDescriptor d = [] {
    plugin::PluginDescriptor v;
    v.Name = "vm";
    v.Description = "VM Plugin for ORX Workload CLI";
    v.Group = "Run";
    v.Version = buildinfo::Version;
    v.BuildSHA = buildinfo::SHA;
    return v;
  }();
  return d;
}

}  // namespace orx::vm
