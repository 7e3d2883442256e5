// Starting the cluster, serving until a signal or the time limit, and stopping it.
#pragma once

#include "tools/devcluster/options.h"

namespace orx::devcluster {

// The process exit status: 0 after a clean stop, 1 when the cluster could not start.
// SIGINT and SIGTERM must be blocked in the calling thread before any thread starts.
int Run(const Options& options);

}  // namespace orx::devcluster
