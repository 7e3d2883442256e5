// The inputs of one run of the plugin: the process boundary, the limits and what the command
// line chose. The entry makes it, the command tree binds its flags to it, and the steps of
// web-console only read it: each step returns what it makes.
//
//   auto process = boundary::Process::Real();
//   RunContext ctx(process);                // ORX_VM_TEST_LIMITS read here
//   RunVm(descriptor, args, ctx);
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cmd/plugin/vm/limits.h"
#include "platform/boundary/process.h"
#include "platform/kube/client/client_config.h"

namespace orx::vm {

struct RunContext {
  // `process` must outlive the context; its environment decides how the cluster is reached
  // (kubeconfig, cache, proxies) and may shorten the limits through ORX_VM_TEST_LIMITS.
  explicit RunContext(const boundary::Process& process);
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  // The kubeconfig loader, made on first use from the environment and `overrides`, then shared
  // by the connection set-up, completion and the failure hints, so that all see the same
  // kubeconfig. First used once the flags are parsed. A cache of the inputs, not a product of a
  // step: it is the same whichever step makes it.
  kube::client::ClientConfigLoader& loader() const;

  const boundary::Process& process;
  Limits limits;
  // Run as kubectl's plugin: kubectl's connection flags fill `overrides`, and the console is
  // requested without the client configuration file.
  bool kubectl_mode = false;
  std::string program_name = "vm";  // in kubectl mode the name the program runs as
  kube::client::Overrides overrides;
  bool short_output = false;           // --short: shortens the messages of the flow
  bool open_url = false;               // --open: the printed URL is also opened in the browser
  std::string output;                  // -o/--output: "url", "json", "yaml" or "name"; empty: the messages
  std::int32_t kubectl_verbosity = 0;  // kubectl's -v/--v, the same levels as --verbose

  // With -o and no verbosity asked for: the result alone, no progress (warnings, errors and hints
  // still show).
  bool ProgressHidden() const;
  // The user left a question on purpose (Esc, Ctrl-C): the run ends with status 130, saying no more.
  bool left_question = false;

 private:
  mutable std::optional<kube::client::ClientConfigLoader> loader_;
};

}  // namespace orx::vm
