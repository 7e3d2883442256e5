// kubectl's connection flags, for the plugin run as kubectl's plugin: the same names, shorthands
// and meaning as kubectl's own, so that "kubectl vm web-console web-1 -n prod --context dev"
// reaches what "kubectl get vm web-1 -n prod --context dev" reaches.
#pragma once

#include "cmd/plugin/vm/run_context.h"
#include "platform/cli/flags.h"

namespace orx::vm {

// Defines the flags on `flags` (the root's persistent flags, so that they stand before or after
// the command name), storing into ctx.overrides; -n, --context, --cluster and --user complete
// from the kubeconfig (and -n from the cluster too).
void AddConnectionFlags(cli::FlagSet& flags, RunContext& ctx);

}  // namespace orx::vm
