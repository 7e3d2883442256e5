#include "cmd/plugin/vm/web_console_run.h"

#include <iostream>

#include "cmd/plugin/vm/console_request.h"
#include "cmd/plugin/vm/kube_setup.h"
#include "cmd/plugin/vm/wait_progress.h"
#include "cmd/plugin/vm/web_console.h"
#include "runtime/log/log.h"

namespace orx::vm {

namespace {

// A wait the server asks for is the one pause the user would otherwise not understand.
void announceRetries(RunContext& ctx) {
  ctx.cluster.clientset->rest().transport()->SetRetryNotice([&ctx](std::string_view message) {
    log::PackageLogger().Warning(message);
    if (ctx.spinner != nullptr) ctx.spinner->SetNote(retryWaitNote(message));
  });
}

// At verbosity 6, one line per HTTP request with its status and time, as the standard client
// writes them at -v=6. A diagnostic, so it goes where the other diagnostics go: standard error.
void traceRequests(RunContext& ctx) {
  auto trace = log::V(kTraceLevel);
  if (!trace->Enabled()) return;
  ctx.cluster.clientset->rest().transport()->SetRequestTrace(
      [trace = std::shared_ptr<log::LoggerImpl>(std::move(trace))](const kube::transport::RequestTrace& request) {
        trace->Info(kube::transport::FormatRequestTrace(request));
      });
}

// With -o, standard output carries the result alone: every other line of the run, progress and
// detail traces alike, goes to standard error for as long as the run lasts.
class OutputLinesToStderr {
 public:
  explicit OutputLinesToStderr(bool active) : active_(active) {
    if (active_) log::PackageWriter().SetStdout(&std::cerr);
  }
  ~OutputLinesToStderr() {
    if (active_) log::PackageWriter().SetStdout(nullptr);
  }
  OutputLinesToStderr(const OutputLinesToStderr&) = delete;
  OutputLinesToStderr& operator=(const OutputLinesToStderr&) = delete;

 private:
  bool active_;
};

}  // namespace

errors::Status runWebConsole(RunContext& ctx, const cli::Args& args) {
  OutputLinesToStderr result_alone(!ctx.output.empty());
  // The key pair takes longer than everything up to the POST, so it is made meanwhile; leaving
  // this function on any road stops what is left of it.
  auto key = startKeyPair();
  auto cluster = setupKubeConfig(ctx.loader(), ctx.limits.stall);
  if (!cluster) {
    log::Error(cluster.error(), "Failed to set up required kube config before executing the command");
    return errors::Fail(cluster.error());
  }
  ctx.cluster = std::move(*cluster);
  announceRetries(ctx);
  traceRequests(ctx);
  if (auto ok = execVMSubcommands(ctx, args, *key); !ok) {
    log::Error(ok.error(), "Failed to execute VM sub commands");
    return ok;
  }
  return {};
}

}  // namespace orx::vm
