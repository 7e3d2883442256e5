// A one-line spinner on standard error while the console request is waited for, so a long wait
// does not look like a hang. It shows only when spinnerWanted(); otherwise nothing at all is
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

namespace orx::term {
class EndingSignalGuard;
}

namespace orx::vm {

class WaitSpinner {
 public:
  // While it shows, `slot` points at it, so that the steps that know more (the result is ready,
  // the server asked to wait) reach it; the slot must outlive the spinner.
  WaitSpinner(std::string what, WaitSpinner*& slot);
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

  std::string what_;
  WaitSpinner*& slot_;
  std::string note_;
  bool stop_ = false;
  std::mutex mu_;
  std::condition_variable wake_;
  std::thread thread_;
  std::unique_ptr<term::EndingSignalGuard> ending_signals_;
};

// True when the spinner would show: standard error is a terminal, TERM is not "dumb", and the
// timing trace is off.
bool spinnerWanted();

// The spinner's note for a retry notice of the client: "the server asked to wait 5s" when the
// request is sent again after a wait, else empty.
std::string retryWaitNote(std::string_view notice);

}  // namespace orx::vm
