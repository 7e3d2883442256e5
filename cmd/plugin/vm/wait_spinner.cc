#include "cmd/plugin/vm/wait_spinner.h"

#include <fmt/format.h>
#include <unistd.h>

#include <atomic>

#include "cmd/plugin/vm/verbosity.h"
#include "platform/fs/write_all.h"
#include "platform/term/ending_signals.h"
#include "runtime/log/log.h"

namespace orx::vm {
namespace {

void WriteAll(int fd, const std::string& s) {
  // A terminal that went away: the spinner is only decoration.
  (void)fs::WriteAll(fd, s);
}

constexpr const char* kErase = "\r\033[K";
constexpr const char* kHideCursor = "\033[?25l";
constexpr char kEraseAndShowCursor[] = "\r\033[K\033[?25h";

// A signal that ends the run while the spinner shows must not leave its line and a hidden cursor
// behind; whoever clears this first (the signal's clean-up or Stop) erases the line.
std::atomic<bool> g_showing{false};
std::atomic<int> g_showing_fd{2};

void EraseOnSignal() {
  if (g_showing.exchange(false)) {
    [[maybe_unused]] ssize_t ignored = ::write(g_showing_fd, kEraseAndShowCursor, sizeof kEraseAndShowCursor - 1);
  }
}

}  // namespace

bool SpinnerWanted(const boundary::Process& process) {
  // The timing trace writes its lines on standard error while the spinner would turn.
  if (log::V(kTraceLevel)->Enabled()) return false;
  return !process.DumbTerminal() && process.err.terminal;
}

std::string WaitSpinner::Frame(const std::string& what, int tick, std::chrono::seconds elapsed,
                               const std::string& note) {
  static constexpr char kWheel[] = {'|', '/', '-', '\\'};
  std::string out = fmt::format("{} {} ({}s)", kWheel[tick % 4], what, elapsed.count());
  if (!note.empty()) out += ": " + note;
  return out;
}

WaitSpinner::WaitSpinner(const boundary::Process& process, std::string what, bool shown)
    : fd_(process.err.fd), monotonic_(process.monotonic), what_(std::move(what)) {
  if (!shown || !SpinnerWanted(process)) return;
  g_showing_fd = fd_;
  g_showing = true;
  ending_signals_ = std::make_unique<term::EndingSignalGuard>(EraseOnSignal);
  WriteAll(fd_, kHideCursor);
  thread_ = std::thread([this] { Run(); });
}

WaitSpinner::~WaitSpinner() { Stop(); }

void WaitSpinner::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
  if (g_showing.exchange(false)) WriteAll(fd_, kEraseAndShowCursor);
  ending_signals_.reset();
}

void WaitSpinner::SetNote(std::string note) {
  std::lock_guard lock(mu_);
  note_ = std::move(note);
}

void WaitSpinner::Run() {
  const auto start = monotonic_();
  std::unique_lock lock(mu_);
  for (int tick = 0; !stop_; ++tick) {
    auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(monotonic_() - start);
    // A signal handler has erased the line: the process is ending.
    if (!g_showing) break;
    // The cursor goes back to the line's start, so a log line written meanwhile replaces the
    // spinner instead of running on after it.
    WriteAll(fd_, kErase + Frame(what_, tick, elapsed, note_) + "\r");
    wake_.wait_for(lock, std::chrono::milliseconds(150), [this] { return stop_; });
  }
}

std::string RetryWaitNote(std::string_view notice) {
  constexpr std::string_view kAsked = "asked to wait ";
  auto at = notice.find(kAsked);
  if (at == std::string_view::npos || notice.find("(retry ") == std::string_view::npos) return {};
  std::string_view rest = notice.substr(at + kAsked.size());
  return fmt::format("the server asked to wait {}", rest.substr(0, rest.find(' ')));
}

}  // namespace orx::vm
