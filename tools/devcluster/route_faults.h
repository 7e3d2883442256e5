// The faults that concern a whole route rather than one machine's answer: requests that are never
// answered, and throttling with Retry-After. Applied before routing, so that every handler gets
// them alike.
#pragma once

#include <httplib.h>

#include <array>
#include <atomic>

#include "tools/devcluster/api_status.h"
#include "tools/devcluster/faults.h"

namespace orx::devcluster {

struct ClusterState;

// How many requests of each route have been refused so far.
struct ThrottleCounts {
  std::array<std::atomic<int>, 5> throttled{};
  std::array<std::atomic<int>, 5> unavailable{};
};

// True when the request was handled here (refused, or held until its client gave up).
bool ApplyRouteFaults(ClusterState& state, const httplib::Request& req, httplib::Response& res);

// Writes the answer of a ROUTE:CODE fault: `error` as a Status, with the message of a message:TEXT
// fault instead of its own, and as plain text with plain-errors.
void WriteInjectedError(httplib::Response& res, const Faults& faults, ApiError error);

}  // namespace orx::devcluster
