// The virtual machines the cluster starts with, read from a small YAML file:
//
//   machines:
//     - name: web-1
//       namespace: default      # optional, the cluster's namespace
//       powerState: PoweredOn   # optional, PoweredOn
//       imageName: ubuntu-22.04 # optional
//       className: small        # optional
//       fault: delay:2s         # optional, one mode or a list of modes
#pragma once

#include <string>
#include <vector>

#include "platform/errors/error.h"
#include "tools/devcluster/faults.h"

namespace orx::devcluster {

struct SeedMachine {
  std::string name;
  std::string namespace_name;
  std::string power_state = "PoweredOn";
  std::string image_name;
  std::string class_name;
  Faults faults;
};

errors::Result<std::vector<SeedMachine>> ParseSeed(const std::string& yaml, const std::string& default_namespace);
errors::Result<std::vector<SeedMachine>> LoadSeedFile(const std::string& path, const std::string& default_namespace);

}  // namespace orx::devcluster
