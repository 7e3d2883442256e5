#include "cmd/plugin/vm/web_console_run.h"

namespace orx::vm {

// The console flow is not part of this build yet; say so instead of pretending to succeed.
errors::Status runWebConsole(cli::Command&, const cli::Args&) {
  return errors::Fail("the web-console command is not available in this build");
}

}  // namespace orx::vm
