// A one-line spinner on standard error while the console request is waited for, so a long wait
// does not look like a hang. The wait owns it. It shows only when the process's standard error
// is a terminal, TERM is not "dumb" and the timing trace is off; otherwise nothing at all is
// written. While it shows, the cursor is hidden, and SIGINT, SIGTERM, SIGHUP and SIGQUIT erase
// the line and show the cursor before they take their course.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/boundary/process.h"

namespace orx::term {
class EndingSignalGuard;
}

namespace orx::vm {

class WaitSpinner {
 public:
  // Shows on the standard error of `process`, which must outlive the spinner, unless `shown` is
  // false (a run that prints its result alone).
  WaitSpinner(const boundary::Process& process, std::string what, bool shown = true);
  ~WaitSpinner();  // stops and erases the line
  WaitSpinner(const WaitSpinner&) = delete;
  WaitSpinner& operator=(const WaitSpinner&) = delete;

  // Stops and erases the line; later calls do nothing.
  void Stop();
  // Why the wait is long, shown after the elapsed time ("the server asked to wait 5s"); empty
  // removes it.
  void SetNote(std::string note);

  // The text of one frame, without the line control sequences.
  static std::string Frame(const std::string& what, int tick, std::chrono::seconds elapsed, const std::string& note);

 private:
  void Run();

  int fd_;
  boundary::MonotonicClock monotonic_;
  std::string what_;
  std::string note_;
  bool stop_ = false;
  std::mutex mu_;
  std::condition_variable wake_;
  std::thread thread_;
  std::unique_ptr<term::EndingSignalGuard> ending_signals_;
};

// True when the spinner would show: standard error is a terminal, TERM is not "dumb", and the
// timing trace is off.
bool SpinnerWanted(const boundary::Process& process);

// The spinner's note for a retry notice of the client: "the server asked to wait 5s" when the
// request is sent again after a wait, else empty.
std::string RetryWaitNote(std::string_view notice);

}  // namespace orx::vm
