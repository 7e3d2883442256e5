// devcluster: a local Kubernetes API server subset with a virtual machine console controller,
// for development, demos and tests.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/devcluster/background.h"
#include "tools/devcluster/options.h"
#include "tools/devcluster/run.h"

int main(int argc, char** argv) {
  // Signals are taken synchronously by the main thread; threads started later inherit the mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // A client that goes away mid-answer must not end the server.
  signal(SIGPIPE, SIG_IGN);

  std::vector<std::string> args(argv + 1, argv + argc);
  auto options = orx::devcluster::ParseOptions(args);
  if (!options) {
    std::fprintf(stderr, "devcluster: %s\nRun 'devcluster --help' for usage.\n", options.error().message().c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(orx::devcluster::Usage().c_str(), stdout);
    return 0;
  }
  if (options->background) {
    if (auto parent_status = orx::devcluster::GoToBackground()) return *parent_status;
  }
  return orx::devcluster::Run(*options);
}
