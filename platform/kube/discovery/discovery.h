// Finding resource types in the API server's discovery documents, through the disk cache the
// standard command-line client shares. /api and /apis are asked at the same time for the
// aggregated form, which holds every group, version and resource; a server without it gets the
// classic walk, whose group version lists are fetched at the same time, a bounded number at once.
// Either way every list ends up in the cache, so that kubectl finds it complete.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors/error.h"
#include "platform/kube/discovery/api_types.h"
#include "platform/kube/discovery/discovery_cache.h"
#include "platform/kube/rest/rest_client.h"

namespace orx::kube::discovery {

// Each discovery request is answered within this or fails.
inline constexpr std::chrono::seconds kDiscoveryTimeout{32};
// A look-up as a whole, all its requests together, ends within this: a server may list any number
// of group versions.
inline constexpr std::chrono::seconds kLookUpTimeout{60};
// Group version lists in flight at once: over HTTP/2 streams of one connection, over HTTP/1.1 a
// connection each. A cluster of ordinary size gets all of them in one round trip, as kubectl
// fetches them; one with hundreds of group versions does not get hundreds of connections.
inline constexpr std::size_t kMaxListsInFlight = 64;

class DiscoveryClient {
 public:
  // Without a cache every question goes to the server.
  DiscoveryClient(rest::RESTClient rest, std::optional<DiscoveryCache> cache);

  // Sends /api and /apis now, unless the cache holds the group list, so that their answers come
  // in while the caller's other requests are made; the next look-up takes them up.
  void Prefetch();

  // The resource type whose plural equals `resource` without regard to ASCII case. Groups are
  // searched in the server's order, the preferred versions of all groups before the others.
  // When cached documents lack it, they are fetched again once before the answer is
  // `the server doesn't have a resource type "x"`. The answer, found or not, is kept for the
  // client's life: a program that asks again early, to have the answer ready, pays once.
  errors::Result<ResourceMapping> ResourceFor(std::string_view resource);

  // Requests sent to the server so far.
  int server_requests() const { return server_requests_; }

  // Replaces kLookUpTimeout for the look-ups that follow.
  void SetLookUpTimeout(std::chrono::milliseconds limit) { look_up_limit_ = limit; }

 private:
  using List = errors::Result<std::vector<APIResource>>;

  // The cached file's content when it may be used; nothing when the server must be asked.
  std::optional<std::string> Cached(const std::optional<std::string>& path);
  void Store(const std::optional<std::string>& path, const std::string& content);
  std::optional<std::string> ResourcesPath(const std::string& group_version) const;
  rest::PendingResult Send(std::string_view path, bool aggregated);
  // The error of a look-up past its limit; nothing before it, or outside a look-up.
  std::optional<errors::Error> OverTime() const;
  errors::Result<std::vector<APIGroup>> ServerGroups();
  // Takes one answer of /api or /apis into `groups`, and the lists of an aggregated one.
  errors::Status TakeGroups(std::string_view path, rest::RawResult answer, nlohmann::ordered_json& groups);
  // The list of a group version as far as it is known without asking; `cached` keeps what was
  // read from the cache during one search.
  const List* Known(const std::string& group_version, std::map<std::string, List>& cached);
  // Fetches the lists of these group versions, at most kMaxListsInFlight at once.
  void FetchLists(const std::vector<std::string>& group_versions);
  void TakeList(const std::string& group_version, rest::RawResult answer);
  errors::Result<ResourceMapping> LookUp(std::string_view resource);
  // Fails only when the group list cannot be had; a group version that fails is noted in `failures`.
  errors::Result<std::optional<ResourceMapping>> Search(std::string_view lower, std::vector<errors::Error>& failures);

  rest::RESTClient rest_;
  std::optional<DiscoveryCache> cache_;
  // After the cache was found stale, only files this client wrote are trusted.
  bool invalidated_ = false;
  bool used_foreign_cache_ = false;
  std::set<std::string> own_files_;
  std::optional<std::pair<rest::PendingResult, rest::PendingResult>> prefetched_;  // /api, /apis
  // What the server said in this client's life about each group version: its list, or why it
  // could not be had.
  std::map<std::string, List> lists_;
  std::vector<std::string> stale_;  // group versions the server marked stale
  // The first refusal (403) of /api or /apis, which the look-up goes on without.
  std::optional<errors::Error> refusal_;
  std::map<std::string, errors::Result<ResourceMapping>, std::less<>> answers_;  // by the name asked for
  int server_requests_ = 0;
  std::chrono::milliseconds look_up_limit_{kLookUpTimeout};
  // While ResourceFor looks a type up: when its requests must be over.
  std::optional<std::chrono::steady_clock::time_point> look_up_deadline_;
};

}  // namespace orx::kube::discovery
