// Waiting for the cluster's answer to the console request.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "api/v1alpha2/web_console_request.h"
#include "cmd/plugin/vm/kube_setup.h"
#include "platform/errors/error.h"
#include "platform/kube/rest/watch.h"

namespace orx::vm {

// Sends the first discovery requests, unless the cache answers them, so that they are on their
// way while the machine is read: a cold run then costs no round trip of its own for them.
void StartWatchedResourceLookUp(const ClusterConnection& cluster);
// Looks up where requests are watched, so that the answer is at hand when initKubeWatcher needs
// it: the lookup needs no key, so it can be done while the key is still being made. It comes
// before the request is created, so that a cluster whose requests cannot be watched gets none:
// its error names the look-up and the server's cause, and keeps the server's status.
errors::Status LookUpWatchedResource(const ClusterConnection& cluster);
// The watch of the one request from the given resource version, which ends by `deadline`, its
// headers included.
errors::Result<std::unique_ptr<kube::rest::Watch>> initKubeWatcher(const ClusterConnection& cluster,
                                                                   const std::string& name,
                                                                   const std::string& resource_version,
                                                                   kube::rest::Watch::Clock::time_point deadline);
// Waits at most `limit` (120 seconds in a run), from the moment the watch is asked for, for a
// status with a response and an expiry time. The watch is stopped on every way out.
errors::Result<api::v1alpha2::VirtualMachineWebConsoleRequestStatus> waitForWcrStatusChange(
    const ClusterConnection& cluster, std::chrono::milliseconds limit, const std::string& name,
    const std::string& resource_version);

}  // namespace orx::vm
