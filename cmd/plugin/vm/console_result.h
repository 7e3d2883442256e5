// -o/--output: the result of web-console for scripts. "url" is the URL and a line feed; "name"
// (kubectl mode) the created request as kubectl names it, "virtualmachinewebconsolerequest.GROUP/NAME";
// "json" and "yaml" are one object of stable shape:
//
//   {"url": "https://...", "expiry": "2025-01-31T13:05:09Z", "road": "console-request",
//    "machine": {"name": "web-1", "namespace": "prod"},
//    "request": {"name": "web-1-x7k2p", "namespace": "prod"}}
//
// On the portal road "road" is "portal", and "expiry" and "request" are null. Nothing else, no
// key and no ticket beyond the URL's own, is in it.
#pragma once

#include <string>

#include "cmd/plugin/vm/console_result_data.h"
#include "cmd/plugin/vm/run_context.h"
#include "platform/cli/flags.h"
#include "platform/errors/error.h"

namespace orx::vm {

// Defines -o/--output on `flags`, storing into ctx.output; any value but url, json and yaml (and
// name in kubectl mode) is refused while the flags are parsed.
void AddOutputFlag(cli::FlagSet& flags, RunContext& ctx);

// The result in the format ("url", "name", "json" or "yaml"), ending with a line feed.
std::string FormatConsoleResult(const ConsoleResult& result, const std::string& format);

// Writes `result` on the process's standard output in ctx.output's format; fails when it cannot
// be written.
errors::Status WriteConsoleResult(const RunContext& ctx, const ConsoleResult& result);

}  // namespace orx::vm
