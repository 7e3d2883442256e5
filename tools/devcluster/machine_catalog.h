// The virtual machines of the cluster. They are fixed at start, so reads need no lock.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/devcluster/api_status.h"
#include "tools/devcluster/faults.h"
#include "tools/devcluster/request_store.h"
#include "tools/devcluster/seed.h"

namespace orx::devcluster {

struct Machine {
  Json object;    // the VirtualMachine as the API returns it
  Faults faults;  // the machine's own, without the cluster-wide ones
};

class MachineCatalog {
 public:
  // Versions come from the store, so machines and requests share one sequence.
  static errors::Result<MachineCatalog> Build(const std::vector<SeedMachine>& seed, RequestStore& versions);

  const Machine* Find(const std::string& ns, const std::string& name) const;
  std::vector<Json> List(const std::string& ns) const;
  // Every namespace's, in namespace and name order.
  std::vector<Json> ListAll() const;
  // The faults of a machine added to `global`; just `global` for an unknown machine.
  Faults FaultsFor(const Faults& global, const std::string& ns, const std::string& name) const;
  // Adds a fault to a machine named on the command line; false when there is no such machine.
  bool AddFault(const std::string& name, const Faults& faults);

 private:
  std::map<std::pair<std::string, std::string>, Machine> machines_;
};

// A random version 4 UUID, as Kubernetes gives every object.
errors::Result<std::string> NewUid();

}  // namespace orx::devcluster
