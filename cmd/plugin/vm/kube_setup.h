// The connection to the cluster of the kubeconfig's current context.
#pragma once

#include <memory>
#include <string>

#include "cmd/plugin/vm/limits.h"
#include "platform/errors/error.h"
#include "platform/kube/client/client_config.h"
#include "platform/kube/client/clientset.h"

namespace orx::vm {

struct ClusterConnection {
  std::shared_ptr<kube::client::Clientset> clientset;  // its REST client takes absolute paths
  std::string api_server_addr;                         // host name only: no scheme, port or brackets
  std::string namespace_name;                          // never empty
};

// Loads the kubeconfig through `loader` and connects to its current context; a request other
// than a watch fails once the server has sent nothing for `limits.stall`, and unless its whole
// answer is in within `limits.request`; a look-up in the discovery documents ends within
// `limits.lookup`.
errors::Result<ClusterConnection> setupKubeConfig(kube::client::ClientConfigLoader& loader, const Limits& limits);

}  // namespace orx::vm
