// The verbosities (--verbose, kubectl's -v) from which the plugin writes more than its usual
// lines; below the first, a run says only what it did and what failed.
#pragma once

namespace orx::vm {

// The error behind a failed step, with what the step was doing.
inline constexpr int kFailureDetailLevel = 4;
// What the run found and chose on its way: the server, the namespace, each watch event.
inline constexpr int kDetailLevel = 5;
// The timing trace: each HTTP request with its status and time, and the key pair's time.
inline constexpr int kTraceLevel = 6;

}  // namespace orx::vm
