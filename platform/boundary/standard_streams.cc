#include "platform/boundary/standard_streams.h"

#include <cstdio>
#include <iostream>

namespace orx::boundary {

void FlushStandardStreams() {
  // Other packages may write from their own static initialisers, before this file's turn.
  static std::ios_base::Init streams_ready;
  std::cout.flush();
  std::cerr.flush();
  std::clog.flush();
  std::fflush(nullptr);
}

std::ostream& ProcessStandardError() { return std::cerr; }

}  // namespace orx::boundary
