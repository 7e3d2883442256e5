/*
 * Turns the loader's configuration into a ready connection: a clientset, the API server's host
 * name and the namespace to work in. The stall and request limits and the user agent are written
 * into the configuration before the clientset is made from it, while the look-up limit is set on
 * the finished clientset's discovery client. A failure at one of the steps is logged at level 4
 * and returned, so a caller gets a complete ClusterConnection or an error.
 */
#include "cmd/plugin/vm/kube_setup.h"

#include <fmt/format.h>

#include "cmd/plugin/vm/user_agent.h"
#include "platform/kube/rest/rest_config.h"
#include "platform/net/url.h"
#include "platform/text/quote.h"
#include "runtime/log/log.h"

namespace orx::vm {

errors::Result<ClusterConnection> setupKubeConfig(kube::client::ClientConfigLoader& loader, const Limits& limits) {
  auto config = loader.ClientConfig();
  if (!config) {
    log::V(4)->Error(config.error(), "Failed to load k8s client config");
    return errors::Fail(config.error());
  }
  config->stall_timeout = limits.stall;
  config->request_time_limit = limits.request;
  config->user_agent = UserAgent();
  auto clientset = kube::client::Clientset::New(*config, loader.environment());
  if (!clientset) {
    log::V(4)->Error(clientset.error(), "Failed to create new client set from k8s client config");
    return errors::Fail(clientset.error());
  }
  ClusterConnection cluster;
  cluster.clientset = std::move(*clientset);
  cluster.clientset->discovery().SetLookUpTimeout(limits.lookup);
  // A warning, not a failure: the run goes on without the credentials. The URL is read through
  // cluster.clientset because the local clientset has been moved from by now.
  if (config->withheld_credentials_of) {
    // Left out on purpose; said, so that the server's 401 or 403 that follows is no mystery.
    log::PackageLogger().Warning(fmt::format(
        "The credentials of kubeconfig user {} were not sent: the server {} is plain HTTP, and they travel only "
        "over HTTPS",
        text::Quote(*config->withheld_credentials_of), text::Quote(cluster.clientset->rest().transport()->base_url())));
  }

  auto server = net::ParseUrl(kube::rest::ServerBaseURL(*config));
  if (!server) {
    log::V(4)->Error(server.error(), "Failed to parse host in k8s client config");
    return errors::Fail(server.error());
  }
  cluster.api_server_addr = server->Hostname();
  log::V(5)->Outputf("apiServerAddr from the current kube config:{}", text::Printable(cluster.api_server_addr));

  // A namespace that cannot be found is reported as an empty one.
  auto ns = loader.Namespace();
  // A failed look-up and an empty name both end at the check below, so the returned namespace is
  // never empty.
  cluster.namespace_name = ns.value_or("");
  if (cluster.namespace_name.empty()) {
    log::V(4)->Errorf("Empty namespace in k8s client config");
    return errors::Fail("empty namespace in k8s client config");
  }
  log::V(5)->Outputf("namespace from the current kube config:{}", text::Printable(cluster.namespace_name));
  log::Info("Successfully set up kube config");
  return cluster;
}

}  // namespace orx::vm
