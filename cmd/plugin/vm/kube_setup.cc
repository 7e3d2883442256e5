#include "cmd/plugin/vm/kube_setup.h"

#include "cmd/plugin/vm/limits.h"
#include "cmd/plugin/vm/state.h"
#include "cmd/plugin/vm/user_agent.h"
#include "cmd/plugin/vm/wait_progress.h"
#include "platform/kube/transport/rest_config.h"
#include "platform/net/url.h"
#include "runtime/log/log.h"

namespace orx::vm {

errors::Status setupKubeConfig() {
  auto& loader = configFlags();
  auto config = loader.ClientConfig();
  if (!config) {
    log::V(4)->Error(config.error(), "Failed to load k8s client config");
    return std::unexpected(config.error());
  }
  config->stall_timeout = limits().stall;
  config->user_agent = userAgent();
  auto clientset = kube::client::Clientset::New(*config, loader.environment());
  if (!clientset) {
    log::V(4)->Error(clientset.error(), "Failed to create new client set from k8s client config");
    return std::unexpected(clientset.error());
  }
  kubeClientset = *clientset;
  // A wait the server asks for is the one pause the user would otherwise not understand.
  kubeClientset->rest().transport()->SetRetryNotice([](std::string_view message) {
    log::PackageLogger().Warning(message);
    setWaitNote(retryWaitNote(message));
  });
  kubeRESTClient = &kubeClientset->rest();

  auto server = net::ParseUrl(kube::transport::ServerBaseURL(*config));
  if (!server) {
    log::V(4)->Error(server.error(), "Failed to parse host in k8s client config");
    return std::unexpected(server.error());
  }
  apiServerAddr = server->Hostname();
  log::V(5)->Outputf("apiServerAddr from the current kube config:{}", apiServerAddr);

  // A namespace that cannot be found is reported as an empty one.
  auto ns = loader.Namespace();
  namespace_ = ns.value_or("");
  if (namespace_.empty()) {
    log::V(4)->Errorf("Empty namespace in k8s client config");
    return errors::Fail("empty namespace in k8s client config");
  }
  log::V(5)->Outputf("namespace from the current kube config:{}", namespace_);
  log::Info("Successfully set up kube config");
  return {};
}

}  // namespace orx::vm
