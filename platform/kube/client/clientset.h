// A client set for one REST configuration: the untyped REST client and the discovery client, on
// one shared Transport (so one connection pool for the run).
#pragma once

#include <memory>

#include "platform/boundary/environment.h"
#include "platform/errors/error.h"
#include "platform/kube/discovery/discovery.h"
#include "platform/kube/rest/rest_client.h"
#include "platform/kube/rest/rest_config.h"

namespace orx::kube::client {

class Clientset {
 public:
  // `env` gives credential plugins their environment and the discovery cache its directory
  // ($KUBECACHEDIR, else $HOME/.kube/cache). Fails on a configuration that cannot be used.
  static errors::Result<std::shared_ptr<Clientset>> New(const rest::RESTConfig& config,
                                                        const boundary::Environment& env);

  // Rooted at the API server with no group or version prefix; takes absolute paths.
  rest::RESTClient& rest() { return rest_; }
  discovery::DiscoveryClient& discovery() { return discovery_; }
  const rest::RESTConfig& config() const { return config_; }

 private:
  Clientset(rest::RESTConfig config, rest::RESTClient rest, discovery::DiscoveryClient discovery)
      : config_(std::move(config)), rest_(std::move(rest)), discovery_(std::move(discovery)) {}

  rest::RESTConfig config_;
  rest::RESTClient rest_;
  discovery::DiscoveryClient discovery_;
};

}  // namespace orx::kube::client
