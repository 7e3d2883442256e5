#include "cmd/plugin/vm/web_console_cmd.h"

#include "cmd/plugin/vm/vm_completion.h"
#include "cmd/plugin/vm/web_console_run.h"

namespace orx::vm {

bool shortOutput = false;

cli::CommandPtr newWebConsoleCmd() {
  auto cmd = cli::Command::New("web-console");
  cmd->short_help = "Access a VM's web console.";
  cmd->long_help = "Request a URL which can be opened in a web browser to access a VM's web console.";
  cmd->example = "orx vm web-console <VM_NAME>";
  cmd->args = cli::MinimumNArgs(1);
  // A failing run explains itself; the usage text would bury the reason.
  cmd->silence_usage = true;
  cmd->run = runWebConsole;
  cmd->valid_args_function = completeVMNames;
  cmd->Flags().BoolVar(&shortOutput, "short", "", false, "Output the result in a shorter message");
  return cmd;
}

}  // namespace orx::vm
