// A client set for one REST configuration: the untyped REST client and the discovery client, on
// one shared Transport (so one connection pool for the run).
#pragma once

#include <memory>

#include "platform/errors/error.h"
#include "platform/kube/discovery.h"
#include "platform/kube/environment.h"
#include "platform/kube/rest_client.h"
#include "platform/kube/rest_config.h"

namespace orx::kube {

class Clientset {
 public:
  // `env` gives credential plugins their environment and the discovery cache its directory
  // ($KUBECACHEDIR, else $HOME/.kube/cache). Fails on a configuration that cannot be used.
  static errors::Result<std::shared_ptr<Clientset>> New(const RESTConfig& config,
                                                        const Environment& env = Environment::Process());

  // Rooted at the API server with no group or version prefix; takes absolute paths.
  RESTClient& rest() { return rest_; }
  DiscoveryClient& discovery() { return discovery_; }
  const RESTConfig& config() const { return config_; }

 private:
  Clientset(RESTConfig config, RESTClient rest, DiscoveryClient discovery)
      : config_(std::move(config)), rest_(std::move(rest)), discovery_(std::move(discovery)) {}

  RESTConfig config_;
  RESTClient rest_;
  DiscoveryClient discovery_;
};

}  // namespace orx::kube
