// The Kubernetes configuration-flag set with every override unset: the kubeconfig alone decides.
// Persistent: the first request for a loader creates it, later requests get the same one, so
// every part of a run sees the same kubeconfig.
#pragma once

#include <memory>

#include "platform/boundary/environment.h"
#include "platform/errors/error.h"
#include "platform/kube/client/client_config.h"
#include "platform/kube/client/clientset.h"

namespace orx::kube::client {

class ConfigFlags {
 public:
  explicit ConfigFlags(boundary::Environment env);

  // The non-interactive kubeconfig loader; the same object on every call.
  ClientConfigLoader& ToRawKubeConfigLoader();
  // The loader's REST configuration.
  errors::Result<rest::RESTConfig> ToRESTConfig();
  // A client set for the loader's configuration; the same one on every call once made.
  errors::Result<std::shared_ptr<Clientset>> ToClientset();

  const boundary::Environment& environment() const { return env_; }

 private:
  boundary::Environment env_;
  std::unique_ptr<ClientConfigLoader> loader_;
  std::shared_ptr<Clientset> clientset_;
};

}  // namespace orx::kube::client
