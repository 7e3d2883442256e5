// How long the plugin waits for the cluster. A run keeps its limits in its RunContext; tests of
// the program shorten them through ORX_VM_TEST_LIMITS
// ("watch=300ms,stall=1s,request=2s,lookup=2s,completion=1s"), read once when the context is
// made, so that a wait that must end can be shown to end without sitting it out. Users have no
// reason to set it.
#pragma once

#include <chrono>
#include <string_view>

namespace orx::vm {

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

}  // namespace orx::vm
