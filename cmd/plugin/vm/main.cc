// The vm plugin of the orx command-line tool.
#include <csignal>
#include <string>
#include <vector>

#include "cmd/plugin/vm/root.h"
#include "cmd/plugin/vm/run_context.h"
#include "platform/boundary/process.h"
#include "platform/term/standard_descriptors.h"
#include "runtime/log/terminal.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Before every other initialiser of the program, so that nothing it opens can land on 0, 1 or 2.
[[gnu::constructor(101)]] static void OccupyStandardDescriptors() { orx::term::OccupyClosedStandardDescriptors(); }

int main(int argc, char** argv) {
  // Over the file size limit (ulimit -f) a write fails with EFBIG instead of killing the process:
  // a cache file that cannot be written must not cost the run, or the URL it has made.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::string argv0 = argc > 0 ? argv[0] : "";
  auto process = orx::boundary::Process::Real();
  process.host_tool = orx::vm::HostToolOf(argv0);
  // The run's state is never torn down: once the output is written, closing the connection,
  // freeing memory and the clean-up of libcurl and OpenSSL at exit would only cost time. The
  // run has stopped and joined its own threads by the time it returns.
  static orx::vm::RunContext* const ctx = new orx::vm::RunContext(process);
  args = orx::vm::AdoptProgramName(argv0, std::move(args), *ctx);
  auto descriptor = orx::vm::NewDescriptor();
  const int status = orx::vm::RunVm(descriptor, args, *ctx);
#if defined(__SANITIZE_ADDRESS__)
  // Ending at once skips the leak check at exit; what is still reachable is not a leak.
  __lsan_do_leak_check();
#endif
  orx::log::ExitNow(status);
}
