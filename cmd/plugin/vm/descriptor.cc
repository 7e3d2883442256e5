/*
 * Builds a fresh descriptor on each call from fixed words and the build's own version and commit
 * id.
 */
#include "cmd/plugin/vm/descriptor.h"

#include "runtime/plugin/buildinfo/buildinfo.h"

namespace orx::vm {

plugin::PluginDescriptor NewDescriptor() {
  plugin::PluginDescriptor d;
  d.Name = "vm";
  d.Description = "VM Plugin for ORX Workload CLI";
  d.Group = "Run";
  d.Version = buildinfo::Version;
  d.BuildSHA = buildinfo::SHA;
  return d;
}

}  // namespace orx::vm
