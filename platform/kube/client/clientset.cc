/*
 * Builds the REST and discovery clients over one shared transport, and returns the transport's
 * error before either client is constructed.
 */
#include "platform/kube/client/clientset.h"

#include "platform/kube/transport/transport_cache.h"

namespace orx::kube::client {

errors::Result<std::shared_ptr<Clientset>> Clientset::New(const rest::RESTConfig& config,
                                                          const boundary::Environment& env) {
  auto transport = transport::SharedTransport(config.transport, env);
  if (!transport) return errors::Fail(transport.error());
  rest::RESTClient rest(*transport);
  std::optional<discovery::DiscoveryCache> cache;
  // An empty root leaves the cache unset, so the discovery client is built without one.
  if (auto root = discovery::DiscoveryCache::DefaultRoot(env); !root.empty())
    cache.emplace(root, config.transport.host);
  return std::shared_ptr<Clientset>(new Clientset(config, rest, discovery::DiscoveryClient(rest, std::move(cache))));
}

}  // namespace orx::kube::client
