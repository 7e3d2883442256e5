/*
 * Runs a clean-up before a signal ends the process. The guard saves each signal's previous action
 * and installs a handler, which calls the clean-up, puts the saved action back and raises the
 * signal again.
 */
#include "platform/term/ending_signals.h"

#include <signal.h>

#include <array>
#include <atomic>

namespace orx::term {
namespace {

constexpr std::array<int, 4> kEndingSignals = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
std::atomic<void (*)()> g_cleanup{nullptr};
std::array<struct sigaction, kEndingSignals.size()> g_previous{};
std::array<bool, kEndingSignals.size()> g_installed{};

void OnEndingSignal(int sig) {
  // The exchange takes the pointer out, so a second signal cannot run the clean-up again.
  if (auto cleanup = g_cleanup.exchange(nullptr)) cleanup();
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    if (kEndingSignals[i] == sig) ::sigaction(sig, &g_previous[i], nullptr);
  }
  ::raise(sig);
}

}  // namespace

EndingSignalGuard::EndingSignalGuard(void (*cleanup)()) {
  g_cleanup = cleanup;
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    ::sigaction(kEndingSignals[i], nullptr, &g_previous[i]);
    // With SA_SIGINFO set, the action holds a three-argument handler, so sa_handler is not
    // compared alone.
    g_installed[i] = g_previous[i].sa_handler != SIG_IGN || (g_previous[i].sa_flags & SA_SIGINFO);
    if (g_installed[i]) ::sigaction(kEndingSignals[i], &action, nullptr);
  }
}

EndingSignalGuard::~EndingSignalGuard() {
  g_cleanup = nullptr;
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    // Signals left ignored were never changed and are skipped.
    if (g_installed[i]) ::sigaction(kEndingSignals[i], &g_previous[i], nullptr);
    g_installed[i] = false;
  }
}

}  // namespace orx::term
