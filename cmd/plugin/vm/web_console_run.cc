#include "cmd/plugin/vm/web_console_run.h"

#include "cmd/plugin/vm/console_request.h"
#include "cmd/plugin/vm/kube_setup.h"
#include "cmd/plugin/vm/web_console.h"
#include "runtime/log/log.h"

namespace orx::vm {

errors::Status runWebConsole(cli::Command&, const cli::Args& args) {
  // The key pair takes longer than everything up to the POST, so it is made meanwhile; leaving
  // this function on any road stops what is left of it.
  auto key = startKeyPair();
  if (auto ok = setupKubeConfig(); !ok) {
    log::Error(ok.error(), "Failed to set up required kube config before executing the command");
    return ok;
  }
  if (auto ok = execVMSubcommands(args, *key); !ok) {
    log::Error(ok.error(), "Failed to execute VM sub commands");
    return ok;
  }
  return {};
}

}  // namespace orx::vm
