// The vm plugin of the orx command-line tool.
#include <csignal>
#include <string>
#include <vector>

#include "cmd/plugin/vm/descriptor.h"
#include "cmd/plugin/vm/root.h"
#include "platform/boundary/process.h"
#include "platform/term/standard_descriptors.h"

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
  orx::vm::RunContext ctx(process);
  args = orx::vm::AdoptProgramName(argv0, std::move(args), ctx);
  auto descriptor = orx::vm::NewDescriptor();
  return orx::vm::RunVm(descriptor, args, ctx);
}
