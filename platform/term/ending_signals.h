// Clean-up for the signals that end a program from outside.
#pragma once

namespace orx::term {

// While a guard lives, SIGINT, SIGTERM, SIGHUP and SIGQUIT first call its clean-up (once), then
// take the course they had before, normally ending the process so that its parent still sees the
// signal. A signal that was ignored stays ignored: it ends nothing. One guard at a time; the
// clean-up runs inside a signal handler and may only make async-signal-safe calls.
class EndingSignalGuard {
 public:
  explicit EndingSignalGuard(void (*cleanup)());
  ~EndingSignalGuard();
  EndingSignalGuard(const EndingSignalGuard&) = delete;
  EndingSignalGuard& operator=(const EndingSignalGuard&) = delete;
};

}  // namespace orx::term
