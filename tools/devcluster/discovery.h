// The discovery documents of the surface in api_surface.h: /version, /api, /api/v1, /apis,
// /apis/GROUP and /apis/GROUP/VERSION. Asked for it in the Accept header, /api and /apis answer
// in the aggregated form (apidiscovery.k8s.io v2 or v2beta1, APIGroupDiscoveryList), which holds
// every group, version and resource; otherwise, and always under the fault legacy-discovery, in
// the classic form, whose clients then fetch each group version's list.
#pragma once

#include <httplib.h>

#include <optional>
#include <string>
#include <string_view>

#include "tools/devcluster/cluster_state.h"

namespace orx::devcluster {

// The aggregated form's version ("v2" or "v2beta1") the first acceptable media type of an Accept
// header asks for; nothing when it asks for none.
std::optional<std::string> AggregatedDiscoveryVersion(std::string_view accept);

void AddDiscoveryRoutes(httplib::Server& server, ClusterState& state);

}  // namespace orx::devcluster
