/*
 * Creates the loader and the client set on first use and keeps them, the client set being built
 * from the loader's configuration.
 */
#include "platform/kube/client/config_flags.h"

namespace orx::kube::client {

ConfigFlags::ConfigFlags(boundary::Environment env) : env_(std::move(env)) {}

ClientConfigLoader& ConfigFlags::ToRawKubeConfigLoader() {
  if (!loader_) loader_ = std::make_unique<ClientConfigLoader>(env_);
  return *loader_;
}

errors::Result<rest::RESTConfig> ConfigFlags::ToRESTConfig() { return ToRawKubeConfigLoader().ClientConfig(); }

errors::Result<std::shared_ptr<Clientset>> ConfigFlags::ToClientset() {
  if (clientset_) return clientset_;
  auto config = ToRESTConfig();
  if (!config) return errors::Fail(config.error());
  auto clientset = Clientset::New(*config, env_);
  // Only a success is stored, so after a failure the next call tries again.
  if (!clientset) return clientset;
  clientset_ = *clientset;
  return clientset_;
}

}  // namespace orx::kube::client
