// What a run gets from outside the program: the environment, the three standard streams, the
// clocks and the name of the tool the user typed. The entry builds it once from the running
// process and passes it down; tests build one of their own (files for streams, fixed clocks).
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/boundary/environment.h"

namespace orx::boundary {

// A standard stream: its descriptor, and whether a person reads or types there.
struct Stream {
  int fd = -1;
  bool terminal = false;
};

using Clock = std::function<std::chrono::system_clock::time_point()>;
// For how long something took: the wall clock can be set back or jump while a run waits.
using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

// Empty as constructed: no variables, no streams (descriptor -1), no clocks (calling one ends the
// program) and no host tool, so that a part of the real process is only ever there on purpose.
struct Process {
  // The running process, and the one way to reach it: its variables, descriptors 0, 1 and 2 as
  // they are, the system and steady clocks, and "orx" as the host tool.
  static Process Real();
  // Its variables alone, for code that asks nothing else of it: Real() also asks each standard
  // descriptor whether it is a terminal, three system calls the start of every run would pay.
  static Environment RealEnvironment();

  // TERM says the terminal takes no control sequences ("dumb"): nothing is styled or animated.
  bool DumbTerminal() const;

  Environment env;
  Stream in;
  Stream out;
  Stream err;
  Clock now;
  MonotonicClock monotonic;
  // The tool the user runs the plugin from, as help and hints name it ("orx vm --help").
  std::string host_tool;
};

}  // namespace orx::boundary
