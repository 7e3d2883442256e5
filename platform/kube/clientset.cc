/*
 * Builds the REST and discovery clients over one shared transport; if that transport cannot be
 * had, its error is returned and nothing else is built.
 */
#include "platform/kube/clientset.h"

#include "platform/kube/transport_cache.h"

namespace orx::kube {

errors::Result<std::shared_ptr<Clientset>> Clientset::New(const RESTConfig& config, const Environment& env) {
  auto transport = SharedTransport(config, env);
  if (!transport) return errors::Fail(transport.error());
  RESTClient rest(*transport);
  std::optional<DiscoveryCache> cache;
  // An empty root leaves discovery without a disk cache.
  if (auto root = DiscoveryCache::DefaultRoot(env); !root.empty()) cache.emplace(root, config.host);
  return std::shared_ptr<Clientset>(new Clientset(config, rest, DiscoveryClient(rest, std::move(cache))));
}

}  // namespace orx::kube
