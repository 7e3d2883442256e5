// Finding resource types in the API server's discovery documents (/api, /apis and the group
// version lists), through the disk cache the standard command-line client shares.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/error.h"
#include "platform/kube/discovery/discovery_cache.h"
#include "platform/kube/rest/rest_client.h"

namespace orx::kube::discovery {

struct APIGroup {
  std::string name;                   // "" for the core group
  std::vector<std::string> versions;  // group versions: "v1", "vm.orx.dev/v1alpha2"
  std::string preferred;              // a group version; the first one when the server names none
};

struct APIResource {
  std::string name;  // the plural, "virtualmachines"
  std::string singular_name;
  std::string kind;
  bool namespaced = false;
  std::vector<std::string> verbs;
};

struct ResourceMapping {
  std::string group;  // "" for the core group
  std::string version;
  std::string resource;  // the plural
  std::string kind;
  bool namespaced = false;

  // "/api/v1" or "/apis/GROUP/VERSION".
  std::string PathPrefix() const;
};

// Each discovery request is answered within this or fails.
inline constexpr std::chrono::seconds kDiscoveryTimeout{32};
// A look-up as a whole, all its requests together, ends within this: a server may list any number
// of group versions.
inline constexpr std::chrono::seconds kLookUpTimeout{60};

class DiscoveryClient {
 public:
  // Without a cache every question goes to the server.
  DiscoveryClient(rest::RESTClient rest, std::optional<DiscoveryCache> cache);

  // The resource type whose plural equals `resource` without regard to ASCII case. Groups are
  // searched in the server's order, the preferred versions of all groups before the others.
  // When cached documents lack it, they are fetched again once before the answer is
  // `the server doesn't have a resource type "x"`. The answer, found or not, is kept for the
  // client's life: a program that asks again early, to have the answer ready, pays once.
  errors::Result<ResourceMapping> ResourceFor(std::string_view resource);

  errors::Result<std::vector<APIGroup>> ServerGroups();
  errors::Result<std::vector<APIResource>> ServerResources(const std::string& group_version);

  // Requests sent to the server so far.
  int server_requests() const { return server_requests_; }

  // Replaces kLookUpTimeout for the look-ups that follow.
  void SetLookUpTimeout(std::chrono::milliseconds limit) { look_up_limit_ = limit; }

 private:
  // The cached file's content when it may be used; nothing when the server must be asked.
  std::optional<std::string> Cached(const std::optional<std::string>& path);
  void Store(const std::optional<std::string>& path, const std::string& content);
  rest::RawResult Fetch(std::string_view path);
  // The error of a look-up past its limit; nothing before it, or outside a look-up.
  std::optional<errors::Error> OverTime() const;
  errors::Result<ResourceMapping> LookUp(std::string_view resource);
  // Fails only when the group list cannot be had; a group version that fails is noted in `failures`.
  errors::Result<std::optional<ResourceMapping>> Search(std::string_view lower, std::vector<errors::Error>& failures);

  rest::RESTClient rest_;
  std::optional<DiscoveryCache> cache_;
  // After the cache was found stale, only files this client wrote are trusted.
  bool invalidated_ = false;
  bool used_foreign_cache_ = false;
  std::set<std::string> own_files_;
  // The first refusal (403) of /api or /apis, which the look-up goes on without.
  std::optional<errors::Error> refusal_;
  std::map<std::string, errors::Result<ResourceMapping>, std::less<>> answers_;  // by the name asked for
  int server_requests_ = 0;
  std::chrono::milliseconds look_up_limit_{kLookUpTimeout};
  // While ResourceFor looks a type up: when its requests must be over.
  std::optional<std::chrono::steady_clock::time_point> look_up_deadline_;
};

}  // namespace orx::kube::discovery
