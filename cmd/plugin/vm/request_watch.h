// Waiting for the cluster's answer to the console request.
#pragma once

#include <string>

#include "api/v1alpha2/web_console_request.h"
#include "cmd/plugin/vm/run_context.h"
#include "platform/errors/error.h"
#include "platform/kube/rest/watch.h"

namespace orx::vm {

// Looks up where requests are watched, so that the answer is at hand when initKubeWatcher needs
// it: the lookup needs no key, so it can be done while the key is still being made. A failure is
// reported by initKubeWatcher, at the step where it always was.
void lookUpWatchedResource(RunContext& ctx);
// The watch of the one request from the given resource version; made once per run and kept in
// ctx.watcher.
errors::Result<kube::rest::Watch*> initKubeWatcher(RunContext& ctx, const std::string& name,
                                                   const std::string& resource_version);
// Waits at most ctx.limits.watch (120 seconds) for a status with a response and an expiry time.
// The watch is stopped on every way out.
errors::Result<api::v1alpha2::VirtualMachineWebConsoleRequestStatus> waitForWcrStatusChange(
    RunContext& ctx, const std::string& name, const std::string& resource_version);

}  // namespace orx::vm
