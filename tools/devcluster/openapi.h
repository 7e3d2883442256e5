// The OpenAPI v3 documents clients read before they create objects: the index at /openapi/v3
// and the document of the virtual machine group. Clients learn from them that the server
// checks fields itself (the fieldValidation parameter), so they send objects unchecked.
#pragma once

#include <httplib.h>

#include "tools/devcluster/cluster_state.h"

namespace orx::devcluster {

void AddOpenApiRoutes(httplib::Server& server, ClusterState& state);

}  // namespace orx::devcluster
