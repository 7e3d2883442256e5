#include "cmd/plugin/vm/cluster_connection.h"

#include <fmt/format.h>

#include <algorithm>

#include "cmd/plugin/vm/verbosity.h"
#include "cmd/plugin/vm/wait_spinner.h"
#include "platform/kube/rest/rest_config.h"
#include "platform/kube/transport/request_trace.h"
#include "platform/net/url.h"
#include "platform/text/quote.h"
#include "runtime/log/log.h"
#include "runtime/plugin/buildinfo/buildinfo.h"

namespace orx::vm {

namespace {

// The hooks of the run's one connection, made before it: retry notices go to `notes`; at the
// trace verbosity, one line per HTTP request with its status and time, as the standard client
// writes them at -v=6, a diagnostic that goes where the other diagnostics go.
std::shared_ptr<const kube::transport::TransportHooks> ConnectionHooks(std::shared_ptr<const RetryNotes> notes) {
  kube::transport::TransportHooks hooks;
  hooks.retry_notice = [notes = std::move(notes)](std::string_view notice) { notes->Tell(notice); };
  if (auto trace = log::V(kTraceLevel); trace->Enabled()) {
    hooks.request_trace =
        [trace = std::shared_ptr<log::LoggerImpl>(std::move(trace))](const kube::transport::RequestTrace& request) {
          trace->Info(kube::transport::FormatRequestTrace(request));
        };
  }
  return std::make_shared<const kube::transport::TransportHooks>(std::move(hooks));
}

}  // namespace

void RetryNotes::Tell(std::string_view notice) const {
  // The one pause the user would otherwise not understand.
  log::PackageLogger().Warning(notice);
  if (auto spinner = spinner_.lock()) spinner->SetNote(RetryWaitNote(notice));
}

errors::Result<ClusterConnection> setupKubeConfig(kube::client::ClientConfigLoader& loader, const Limits& limits) {
  auto config = loader.ClientConfig();
  if (!config) {
    log::V(kFailureDetailLevel)->Error(config.error(), "Failed to load k8s client config");
    return errors::Fail(config.error());
  }
  ClusterConnection cluster;
  config->transport.stall_timeout = limits.stall;
  config->transport.request_time_limit = limits.request;
  config->transport.user_agent = UserAgent();
  config->transport.hooks = ConnectionHooks(cluster.retry_notes);
  auto clientset = kube::client::Clientset::New(*config, loader.environment());
  if (!clientset) {
    log::V(kFailureDetailLevel)->Error(clientset.error(), "Failed to create new client set from k8s client config");
    return errors::Fail(clientset.error());
  }
  cluster.clientset = std::move(*clientset);
  cluster.clientset->discovery().SetLookUpTimeout(limits.lookup);
  if (config->withheld_credentials_of) {
    // Left out on purpose; said, so that the server's 401 or 403 that follows is no mystery.
    log::PackageLogger().Warning(fmt::format(
        "The credentials of kubeconfig user {} were not sent: the server {} is plain HTTP, and they travel only "
        "over HTTPS",
        text::Quote(*config->withheld_credentials_of), text::Quote(cluster.clientset->rest().transport()->URL(""))));
  }

  auto server = net::ParseUrl(kube::rest::ServerBaseURL(*config));
  if (!server) {
    log::V(kFailureDetailLevel)->Error(server.error(), "Failed to parse host in k8s client config");
    return errors::Fail(server.error());
  }
  cluster.api_server_addr = server->Hostname();
  log::V(kDetailLevel)
      ->Outputf("apiServerAddr from the current kube config:{}", text::Printable(cluster.api_server_addr));

  // A namespace that cannot be found is reported as an empty one.
  auto ns = loader.Namespace();
  cluster.namespace_name = ns.value_or("");
  if (cluster.namespace_name.empty()) {
    log::V(kFailureDetailLevel)->Errorf("Empty namespace in k8s client config");
    return errors::Fail("empty namespace in k8s client config");
  }
  log::V(kDetailLevel)->Outputf("namespace from the current kube config:{}", text::Printable(cluster.namespace_name));
  log::Info("Successfully set up kube config");
  return cluster;
}

errors::Result<std::shared_ptr<kube::client::Clientset>> QuickClientset(kube::client::ClientConfigLoader& loader,
                                                                        std::chrono::milliseconds time_limit) {
  auto config = loader.ClientConfig();
  if (!config) return errors::Fail(config.error());
  config->transport.user_agent = UserAgent();
  // Someone waits for this answer, a shell on every Tab: a server that stops sending ends the
  // question instead of freezing the prompt.
  config->transport.stall_timeout = std::min(config->transport.stall_timeout, time_limit);
  return kube::client::Clientset::New(*config, loader.environment());
}

std::string UserAgent() { return fmt::format("vm/{} (linux/{})", buildinfo::Version, buildinfo::BinaryArch()); }

}  // namespace orx::vm
