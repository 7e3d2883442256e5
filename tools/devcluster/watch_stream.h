// Watches of console requests: a chunked stream of {"type":...,"object":...} lines, one per
// change after the requested resource version, until the client leaves, the time limit
// passes or the server stops.
#pragma once

#include <httplib.h>

#include <expected>

#include "tools/devcluster/cluster_state.h"

namespace orx::devcluster {

// The namespace and the fieldSelector (metadata.name and metadata.namespace, "=" or "==").
std::expected<WatchFilter, ApiError> ParseWatchFilter(const httplib::Request& req, const std::string& ns);

void StartWatch(ClusterState& state, const httplib::Request& req, httplib::Response& res, const WatchFilter& filter);

}  // namespace orx::devcluster
