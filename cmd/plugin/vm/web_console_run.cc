#include "cmd/plugin/vm/web_console_run.h"

#include "cmd/plugin/vm/console_request.h"
#include "cmd/plugin/vm/kube_setup.h"
#include "cmd/plugin/vm/web_console.h"
#include "platform/boundary/descriptor_stream.h"
#include "runtime/log/log.h"

namespace orx::vm {

namespace {

// With -o, standard output carries the result alone: every other line of the run, progress and
// detail traces alike, goes to standard error for as long as the run lasts, and progress not at
// all unless a verbosity was asked for.
class OutputLinesToStderr {
 public:
  explicit OutputLinesToStderr(const RunContext& ctx)
      : active_(!ctx.output.empty()), hide_progress_(ctx.ProgressHidden()), err_(ctx.process.err.fd) {
    if (active_) log::PackageWriter().SetStdout(&err_);
    if (hide_progress_) log::PackageWriter().HideProgress(true);
  }
  ~OutputLinesToStderr() {
    if (active_) log::PackageWriter().SetStdout(nullptr);
    if (hide_progress_) log::PackageWriter().HideProgress(false);
  }
  OutputLinesToStderr(const OutputLinesToStderr&) = delete;
  OutputLinesToStderr& operator=(const OutputLinesToStderr&) = delete;

 private:
  bool active_;
  bool hide_progress_;
  boundary::DescriptorStream err_;
};

}  // namespace

errors::Status RunWebConsole(const RunContext& ctx, const cli::Args& args) {
  OutputLinesToStderr result_alone(ctx);
  // The key pair takes longer than everything up to the POST, so it is made meanwhile; leaving
  // this function on any road stops what is left of it.
  auto key = StartKeyPair();
  auto cluster = setupKubeConfig(ctx.loader(), ctx.limits);
  if (!cluster) {
    log::Error(cluster.error(), "Failed to set up required kube config before executing the command");
    return errors::Fail(cluster.error());
  }
  if (auto ok = execVMSubcommands(ctx, *cluster, args, *key); !ok) {
    log::Error(ok.error(), "Failed to execute VM sub commands");
    return ok;
  }
  return {};
}

}  // namespace orx::vm
