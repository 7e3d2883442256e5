// The standard output that commands write their results to. It keeps the first write error, so
// that a result that never arrived (a full disk, a closed pipe or descriptor) can end the run as
// a failure instead of a silent success.
#pragma once

#include <ostream>

namespace orx::cli {

// Unbuffered: every write goes to descriptor 1 at once, after what the C streams hold, so output
// keeps its order with lines written other ways. After a failed write the stream is bad and
// writes nothing more.
std::ostream& StandardOutput();

// The errno of the first write to StandardOutput() that failed, or 0.
int StandardOutputError();

}  // namespace orx::cli
