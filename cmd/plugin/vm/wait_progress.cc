#include "cmd/plugin/vm/wait_progress.h"

#include <fmt/format.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>

#include "platform/fs/write_all.h"

namespace orx::vm {
namespace {

void WriteAll(const std::string& s) {
  // A terminal that went away: the spinner is only decoration.
  (void)fs::WriteAll(STDERR_FILENO, s);
}

constexpr const char* kErase = "\r\033[K";
constexpr const char* kHideCursor = "\033[?25l";
constexpr char kEraseAndShowCursor[] = "\r\033[K\033[?25h";

// A signal that ends the run while the spinner shows must not leave its line and a hidden cursor
// behind. Only async-signal-safe calls touch this state.
constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
std::array<struct sigaction, kEndingSignals.size()> g_previous{};
std::array<bool, kEndingSignals.size()> g_installed{};
std::atomic<bool> g_showing{false};

void EraseAndResignal(int sig) {
  if (g_showing.exchange(false)) {
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, kEraseAndShowCursor, sizeof kEraseAndShowCursor - 1);
  }
  // The handling that was there before (normally the default: the process ends by the signal, so
  // the shell sees the status it expects).
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    if (kEndingSignals[i] == sig) ::sigaction(sig, &g_previous[i], nullptr);
  }
  ::raise(sig);
}

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = EraseAndResignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    ::sigaction(kEndingSignals[i], nullptr, &g_previous[i]);
    // An ignored signal does not end the run, so there is nothing to clean up for it.
    g_installed[i] = g_previous[i].sa_handler != SIG_IGN || (g_previous[i].sa_flags & SA_SIGINFO);
    if (g_installed[i]) ::sigaction(kEndingSignals[i], &action, nullptr);
  }
}

void RestoreSignalHandlers() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    if (g_installed[i]) ::sigaction(kEndingSignals[i], &g_previous[i], nullptr);
    g_installed[i] = false;
  }
}

}  // namespace

bool spinnerWanted() {
  if (const char* term = std::getenv("TERM"); term != nullptr && ::strcasecmp(term, "dumb") == 0) return false;
  return ::isatty(STDERR_FILENO) == 1;
}

std::string WaitSpinner::Frame(const std::string& what, int tick, std::chrono::seconds elapsed,
                               const std::string& note) {
  static constexpr char kWheel[] = {'|', '/', '-', '\\'};
  std::string out = fmt::format("{} {} ({}s)", kWheel[tick % 4], what, elapsed.count());
  if (!note.empty()) out += ": " + note;
  return out;
}

WaitSpinner::WaitSpinner(std::string what, WaitSpinner*& slot) : what_(std::move(what)), slot_(slot) {
  if (!spinnerWanted()) return;
  g_showing = true;
  InstallSignalHandlers();
  WriteAll(kHideCursor);
  thread_ = std::thread([this] { Run(); });
  slot_ = this;
}

WaitSpinner::~WaitSpinner() { Stop(); }

void WaitSpinner::Stop() {
  if (slot_ == this) slot_ = nullptr;
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
  if (g_showing.exchange(false)) WriteAll(kEraseAndShowCursor);
  RestoreSignalHandlers();
}

void WaitSpinner::SetNote(std::string note) {
  std::lock_guard lock(mu_);
  note_ = std::move(note);
}

void WaitSpinner::Run() {
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock lock(mu_);
  for (int tick = 0; !stop_; ++tick) {
    auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    // A signal handler has erased the line: the process is ending.
    if (!g_showing) break;
    // The cursor goes back to the line's start, so a log line written meanwhile replaces the
    // spinner instead of running on after it.
    WriteAll(kErase + Frame(what_, tick, elapsed, note_) + "\r");
    wake_.wait_for(lock, std::chrono::milliseconds(150), [this] { return stop_; });
  }
}

std::string retryWaitNote(std::string_view notice) {
  constexpr std::string_view kAsked = "asked to wait ";
  auto at = notice.find(kAsked);
  if (at == std::string_view::npos || notice.find("(retry ") == std::string_view::npos) return {};
  std::string_view rest = notice.substr(at + kAsked.size());
  return fmt::format("the server asked to wait {}", rest.substr(0, rest.find(' ')));
}

}  // namespace orx::vm
