// --timeout: how long web-console waits for the cluster's answer, in kubectl's duration syntax
// ("90s", "2m", "1m30s").
#pragma once

#include "cmd/plugin/vm/run_context.h"
#include "platform/cli/flags.h"

namespace orx::vm {

// Defines --timeout on `flags`, storing into ctx.limits.watch; a duration that does not parse,
// or one of zero or less, is refused while the flags are parsed.
void AddTimeoutFlag(cli::FlagSet& flags, RunContext& ctx);

}  // namespace orx::vm
