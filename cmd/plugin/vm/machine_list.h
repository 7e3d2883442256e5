// One bounded list of virtual machines: a single GET on the collection of one namespace or of
// all, with at most `max_items` items and an answer within `time_limit`, so that a hint or a
// choice offered to the user never waits long on a large or slow cluster.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/errors/error.h"
#include "platform/kube/rest/rest_client.h"

namespace orx::vm {

struct MachineListQuery {
  std::string namespace_name;  // empty: every namespace
  std::string name;            // non-empty: only the machines of this name (a field selector)
  int max_items = 100;
  std::chrono::milliseconds time_limit{std::chrono::seconds(5)};
};

struct ListedMachine {
  std::string namespace_name;
  std::string name;
  std::string power_state;  // spec.powerState; empty when absent
};

// The machines the answer lists, in its order; items without a usable name or namespace are
// left out. Fails when the request fails (with the API error, e.g. Forbidden) or the answer is no
// list.
errors::Result<std::vector<ListedMachine>> ListMachines(const kube::rest::RESTClient& rest,
                                                        const MachineListQuery& query);

}  // namespace orx::vm
