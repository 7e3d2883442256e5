// The C++ standard streams of the running process, named in this one place: code below the
// entry writes to descriptors of its Process, and only flushes these so that its lines keep
// their order with anything a library wrote through them.
#pragma once

#include <ostream>

namespace orx::boundary {

// Flushes std::cout, std::cerr and std::clog and every C stream.
void FlushStandardStreams();

// The process's own standard error stream: the default of code that takes a stream to report on.
std::ostream& ProcessStandardError();

}  // namespace orx::boundary
