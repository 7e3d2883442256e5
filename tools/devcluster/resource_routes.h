// The resource routes: namespaces (get, list), virtual machines (get, list) and console
// requests (create, get, list, watch, delete), each in a namespace that the token may use.
#pragma once

#include <httplib.h>

#include "tools/devcluster/cluster_state.h"

namespace orx::devcluster {

void AddNamespaceRoutes(httplib::Server& server, ClusterState& state);
void AddMachineRoutes(httplib::Server& server, ClusterState& state);
void AddRequestRoutes(httplib::Server& server, ClusterState& state);

}  // namespace orx::devcluster
