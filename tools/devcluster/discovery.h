// The discovery documents: /version, /api, /api/v1, /apis, /apis/GROUP and
// /apis/GROUP/VERSION. They are answered as plain JSON, so clients that ask for aggregated
// discovery first fall back to these classic documents.
#pragma once

#include <httplib.h>

#include "tools/devcluster/cluster_state.h"

namespace orx::devcluster {

void AddDiscoveryRoutes(httplib::Server& server, ClusterState& state);

}  // namespace orx::devcluster
