// One bounded list of the virtual machines a user may mean: their names and power states, for
// choosing among them and for pointing at the right one.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/errors/error.h"
#include "platform/kube/client/client_config.h"

namespace orx::vm {

struct MachineSummary {
  std::string name;
  std::string namespace_name;
  std::string power_state;   // spec.powerState as the cluster gave it; empty when it gave none
  bool powered_off = false;  // the state web-console refuses

  bool operator==(const MachineSummary&) const = default;
};

// The machines of `namespace_name` (of every namespace when it is empty), in one GET that must
// be answered in full within `limit`, sorted by namespace and name. Items whose name is not an
// object name, or that do not read as a machine, are left out: such a name could not be asked
// for anyway. Fails with the request's error, or when the answer is not a list.
errors::Result<std::vector<MachineSummary>> ListMachines(kube::client::ClientConfigLoader& loader,
                                                         const std::string& namespace_name,
                                                         std::chrono::milliseconds limit);

}  // namespace orx::vm
