// The inputs of one run of the plugin: the process boundary, the limits and what the command
// line chose. The entry makes it, the command tree binds its flags to it, and the steps of
// web-console only read it: each step returns what it makes.
//
//   auto process = boundary::Process::Real();
//   RunContext ctx(process);                // ORX_VM_TEST_LIMITS read here
//   RunVm(descriptor, args, ctx);
//
// The limits say how long the plugin waits for the cluster. Tests of the program shorten them
// through ORX_VM_TEST_LIMITS ("watch=300ms,stall=1s,request=2s,lookup=2s,completion=1s"), read
// once when the context is made, so that a wait that must end can be shown to end without
// sitting it out. Users have no reason to set it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/boundary/process.h"
#include "platform/kube/client/client_config.h"

namespace orx::cli {
class Command;
}

namespace orx::vm {

// How long the plugin waits for the cluster.
struct Limits {
  // The wait for the cluster's answer to the console request, from the moment the watch is asked
  // for: its headers count as much as its events.
  std::chrono::milliseconds watch{std::chrono::seconds(120)};
  // A request (other than the watch's stream) fails once the server has sent nothing this long.
  std::chrono::milliseconds stall{std::chrono::seconds(30)};
  // A request other than the watch fails unless its whole answer is in within this of its start,
  // however the server spreads its bytes (discovery's requests have a shorter limit of their own).
  std::chrono::milliseconds request{std::chrono::seconds(60)};
  // The look-up of the watched resource type in the discovery documents, all its requests
  // together (each of which has 32 seconds at most).
  std::chrono::milliseconds lookup{std::chrono::seconds(60)};
  // Shell completion gives up on the cluster after this long and offers nothing.
  std::chrono::milliseconds completion{std::chrono::seconds(5)};
};

// The defaults with the overrides of `text` applied; entries that do not parse, or are longer
// than a million seconds, are ignored.
Limits ParseLimits(std::string_view text);

// The status of a run the user ended by leaving a question, as a shell reports Ctrl-C.
inline constexpr int kLeftExitStatus = 130;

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
  // The user left a question on purpose (Esc, Ctrl-C): the run ends with kLeftExitStatus, saying
  // no more.
  bool left_question = false;

  // The command tree of the last run, which lives as long as the context: the program never
  // destroys its context, so it skips taking the tree apart at exit (about a twentieth of a
  // built-in command's instructions).
  std::shared_ptr<cli::Command> command_tree;

 private:
  mutable std::optional<kube::client::ClientConfigLoader> loader_;
};

}  // namespace orx::vm
