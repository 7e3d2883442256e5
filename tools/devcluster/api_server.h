// The HTTPS server: bearer-token authentication, the request log, the discovery, resource and
// console page routes, and Status answers for everything else.
#pragma once

#include <httplib.h>

#include "tools/devcluster/cluster_state.h"

namespace orx::devcluster {

void ConfigureApiServer(httplib::Server& server, ClusterState& state);

}  // namespace orx::devcluster
