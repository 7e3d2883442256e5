#include "platform/kube/discovery/discovery.h"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <nlohmann/json.hpp>

#include "platform/kube/discovery/documents.h"
#include "platform/kube/rest/api_errors.h"
#include "platform/text/duration.h"
#include "platform/text/json_decode.h"
#include "platform/text/quote.h"

namespace orx::kube::discovery {

namespace {

using nlohmann::ordered_json;

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string ResourcesURL(const std::string& group_version) {
  return group_version.find('/') == std::string::npos ? "/api/" + group_version : "/apis/" + group_version;
}

errors::Error DecodeError(std::string_view path) {
  return errors::Error(fmt::format("the server's answer to GET {} is not a discovery document", path));
}

// A failed discovery request, named: the server's own words rarely say which document they are
// about, while a failed transfer's error names its URL already.
errors::Error FetchError(std::string_view path, const rest::RawResult& result) {
  if (result.status_code == 0) return *result.error;
  return errors::Wrap(fmt::format("GET {}", path), *result.error);
}

}  // namespace

std::string ResourceMapping::PathPrefix() const {
  return group.empty() ? "/api/" + version : "/apis/" + group + "/" + version;
}

DiscoveryClient::DiscoveryClient(rest::RESTClient rest, std::optional<DiscoveryCache> cache)
    : rest_(std::move(rest)), cache_(std::move(cache)) {}

std::optional<std::string> DiscoveryClient::Cached(const std::optional<std::string>& path) {
  if (!cache_ || !path) return std::nullopt;
  bool own = own_files_.contains(*path);
  if (invalidated_ && !own) return std::nullopt;
  auto content = cache_->ReadFresh(*path);
  if (content && !own) used_foreign_cache_ = true;
  return content;
}

void DiscoveryClient::Store(const std::optional<std::string>& path, const std::string& content) {
  // A cache that cannot be written only costs time on the next run.
  if (cache_ && path && cache_->Write(*path, content)) own_files_.insert(*path);
}

std::optional<std::string> DiscoveryClient::ResourcesPath(const std::string& group_version) const {
  return cache_ ? cache_->ResourcesPath(group_version) : std::nullopt;
}

rest::PendingResult DiscoveryClient::Send(std::string_view path, bool aggregated) {
  ++server_requests_;
  std::chrono::milliseconds limit = kDiscoveryTimeout;
  if (look_up_deadline_) {
    // At least a millisecond: no limit at all is written as zero.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*look_up_deadline_ - std::chrono::steady_clock::now());
    limit = std::clamp(left, std::chrono::milliseconds(1), limit);
  }
  // As the standard client: the server is told how long we wait, and we wait no longer.
  auto request = rest_.Get().AbsPath({path}).Param("timeout", "32s").Timeout(limit);
  // /api and /apis are sent with the machine's request, before any connection is known: they
  // must not wait for its handshake to learn that it carries only one request at a time.
  if (aggregated) request.Accept(std::string(kAcceptDiscovery)).Eager();
  return request.Send();
}

std::optional<errors::Error> DiscoveryClient::OverTime() const {
  if (!look_up_deadline_ || std::chrono::steady_clock::now() < *look_up_deadline_) return std::nullopt;
  return errors::Error(fmt::format("the look-up did not finish within {}", text::FormatDuration(look_up_limit_)));
}

void DiscoveryClient::Prefetch() {
  if (prefetched_ || !answers_.empty()) return;
  auto path = cache_ ? std::optional<std::string>(cache_->GroupsPath()) : std::nullopt;
  if (auto cached = Cached(path); cached && DecodeGroups(*cached)) return;
  prefetched_.emplace(Send("/api", true), Send("/apis", true));
}

errors::Status DiscoveryClient::TakeGroups(std::string_view path, rest::RawResult answer, ordered_json& groups) {
  if (!answer.ok()) {
    // Either prefix may be missing or closed to us; the other still counts. A refusal is kept: it
    // may be what hides the type.
    if (rest::IsForbidden(*answer.error)) {
      if (!refusal_) refusal_ = FetchError(path, answer);
      return {};
    }
    if (rest::IsNotFound(*answer.error)) return {};
    return errors::Fail(FetchError(path, answer));
  }
  if (IsAggregatedDiscovery(answer.content_type)) {
    auto aggregated = DecodeAggregated(answer.body);
    if (!aggregated) return errors::Fail(DecodeError(path));
    for (auto& g : aggregated->groups) groups.push_back(std::move(g));
    for (auto& [gv, list] : aggregated->lists) {
      Store(ResourcesPath(gv), list.dump());
      lists_[gv] = *ReadResources(list);
    }
    stale_.insert(stale_.end(), aggregated->stale.begin(), aggregated->stale.end());
    return {};
  }
  if (path == "/api") {
    auto versions = DecodeVersions(answer.body);
    if (!versions) return errors::Fail(DecodeError(path));
    ordered_json entries = ordered_json::array();
    for (const auto& v : *versions) entries.push_back({{"groupVersion", v}, {"version", v}});
    if (!entries.empty()) groups.push_back({{"name", ""}, {"versions", entries}, {"preferredVersion", entries[0]}});
    return {};
  }
  auto doc = text::DecodeOrderedJson(answer.body).value_or(ordered_json());
  if (!ReadGroups(doc)) return errors::Fail(DecodeError(path));
  for (auto& g : doc["groups"]) groups.push_back(std::move(g));
  return {};
}

errors::Result<std::vector<APIGroup>> DiscoveryClient::ServerGroups() {
  auto path = cache_ ? std::optional<std::string>(cache_->GroupsPath()) : std::nullopt;
  if (auto cached = Cached(path)) {
    if (auto groups = DecodeGroups(*cached)) return *groups;
  }
  // Both are asked before either answer is awaited.
  auto asked = prefetched_ ? std::move(*prefetched_) : std::pair(Send("/api", true), Send("/apis", true));
  prefetched_.reset();
  ordered_json list = {{"kind", "APIGroupList"}, {"apiVersion", "v1"}, {"groups", ordered_json::array()}};
  if (auto st = TakeGroups("/api", asked.first.Wait(), list["groups"]); !st) return errors::Fail(st.error());
  if (auto st = TakeGroups("/apis", asked.second.Wait(), list["groups"]); !st) return errors::Fail(st.error());
  Store(path, list.dump());
  return *ReadGroups(list);
}

const DiscoveryClient::List* DiscoveryClient::Known(const std::string& group_version,
                                                    std::map<std::string, List>& cached) {
  if (auto it = lists_.find(group_version); it != lists_.end()) return &it->second;
  if (auto it = cached.find(group_version); it != cached.end()) return &it->second;
  if (auto text = Cached(ResourcesPath(group_version))) {
    if (auto resources = DecodeResources(*text))
      return &cached.emplace(group_version, std::move(*resources)).first->second;
  }
  return nullptr;
}

void DiscoveryClient::TakeList(const std::string& group_version, rest::RawResult answer) {
  std::string url = ResourcesURL(group_version);
  if (!answer.ok()) {
    // As the standard client: a server without the core group still serves the others.
    lists_[group_version] = group_version == "v1" && rest::IsNotFound(*answer.error)
                                ? List(std::vector<APIResource>())
                                : List(errors::Fail(*answer.error));
    return;
  }
  auto doc = text::DecodeOrderedJson(answer.body).value_or(ordered_json());
  auto resources = ReadResources(doc);
  if (!resources) {
    lists_[group_version] = errors::Fail(DecodeError(url));
    return;
  }
  doc["kind"] = "APIResourceList";
  doc["apiVersion"] = "v1";
  doc["groupVersion"] = group_version;
  Store(ResourcesPath(group_version), doc.dump());
  lists_[group_version] = std::move(*resources);
}

void DiscoveryClient::FetchLists(const std::vector<std::string>& group_versions) {
  std::deque<std::string> waiting(group_versions.begin(), group_versions.end());
  std::vector<std::pair<std::string, rest::PendingResult>> in_flight;
  while (!waiting.empty() || !in_flight.empty()) {
    while (!waiting.empty() && in_flight.size() < kMaxListsInFlight) {
      if (auto late = OverTime()) {
        lists_[waiting.front()] = errors::Fail(*late);
      } else {
        in_flight.emplace_back(waiting.front(), Send(ResourcesURL(waiting.front()), false));
      }
      waiting.pop_front();
    }
    if (in_flight.empty()) break;
    std::vector<transport::PendingRequest*> on_the_way;
    for (const auto& [gv, pending] : in_flight) {
      if (pending.in_flight()) on_the_way.push_back(pending.in_flight());
    }
    rest_.transport()->WaitForAny(on_the_way);
    for (auto it = in_flight.begin(); it != in_flight.end();) {
      if (!it->second.answered()) {
        ++it;
        continue;
      }
      TakeList(it->first, it->second.Wait());
      it = in_flight.erase(it);
    }
  }
}

errors::Result<std::optional<ResourceMapping>> DiscoveryClient::Search(std::string_view lower,
                                                                       std::vector<errors::Error>& failures) {
  auto groups = ServerGroups();
  if (!groups) return errors::Fail(groups.error());
  // The walk's order: the preferred versions of all groups, then the other versions.
  std::vector<std::pair<const APIGroup*, std::string>> order;
  for (const auto& group : *groups) {
    // A group whose every version is stale has none to search.
    if (!group.preferred.empty()) order.emplace_back(&group, group.preferred);
  }
  for (const auto& group : *groups) {
    for (const auto& gv : group.versions) {
      if (gv != group.preferred) order.emplace_back(&group, gv);
    }
  }
  std::map<std::string, List> cached;
  bool fetched = false;
  for (const auto& [group, gv] : order) {
    // Past the look-up's limit one error says so, rather than one per group version left.
    if (auto late = OverTime()) return errors::Fail(*late);
    const List* list = Known(gv, cached);
    if (!list && !fetched) {
      // What one list lacks, the others usually lack too: all missing lists are fetched at once,
      // which also leaves the cache complete for kubectl.
      fetched = true;
      std::vector<std::string> missing;
      for (const auto& [g, other] : order) {
        if (!Known(other, cached) && std::find(missing.begin(), missing.end(), other) == missing.end())
          missing.push_back(other);
      }
      FetchLists(missing);
      list = Known(gv, cached);
    }
    if (!list) continue;
    if (!*list) {
      failures.push_back(errors::Wrap(text::Printable(gv), list->error()));
      continue;
    }
    for (const auto& r : **list) {
      if (r.name.find('/') == std::string::npos && Lower(r.name) == lower) {
        auto slash = gv.find('/');
        return ResourceMapping{group->name, slash == std::string::npos ? gv : gv.substr(slash + 1), r.name, r.kind,
                               r.namespaced};
      }
    }
  }
  for (const auto& gv : stale_) {
    failures.push_back(
        errors::Error(fmt::format("{}: stale GroupVersion discovery: {}", text::Printable(gv), text::Printable(gv))));
  }
  return std::optional<ResourceMapping>();
}

errors::Result<ResourceMapping> DiscoveryClient::ResourceFor(std::string_view resource) {
  if (auto known = answers_.find(resource); known != answers_.end()) return known->second;
  look_up_deadline_ = text::DeadlineAfter(std::chrono::steady_clock::now(), look_up_limit_);
  auto answer = LookUp(resource);
  look_up_deadline_.reset();
  answers_.emplace(std::string(resource), answer);
  return answer;
}

errors::Result<ResourceMapping> DiscoveryClient::LookUp(std::string_view resource) {
  std::string lower = Lower(resource);
  std::vector<errors::Error> failures;
  used_foreign_cache_ = false;
  auto found = Search(lower, failures);
  if (!found) return errors::Fail(found.error());
  // A cached document may predate the resource type: ask the server once before giving up.
  if (!*found && used_foreign_cache_ && !invalidated_) {
    invalidated_ = true;
    std::erase_if(lists_, [](const auto& entry) { return !entry.second; });
    stale_.clear();
    failures.clear();
    found = Search(lower, failures);
    if (!found) return errors::Fail(found.error());
  }
  if (*found) return **found;
  // A refusal may be what hides the type: it is the answer, with the server's words and its 403,
  // rather than that the server has no such type.
  const errors::Error* refused = refusal_ ? &*refusal_ : nullptr;
  for (const auto& failure : failures) {
    if (!refused && rest::IsForbidden(failure)) refused = &failure;
  }
  if (refused) return errors::Fail(*refused);
  std::string message = fmt::format("the server doesn't have a resource type {}", text::Quote(resource));
  if (!failures.empty()) {
    // The first failure keeps its status code, so callers can still tell Forbidden apart.
    return errors::Fail(errors::Error(
        message + "; unable to retrieve the complete list of server APIs: " + errors::Join(failures).message(),
        failures.front().http_status()));
  }
  return errors::Fail(message);
}

}  // namespace orx::kube::discovery
