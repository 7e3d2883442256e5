#include "platform/kube/discovery/discovery.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/kube/rest/api_errors.h"
#include "platform/text/duration.h"
#include "platform/text/json_decode.h"
#include "platform/text/quote.h"

namespace orx::kube::discovery {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string Str(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// An APIGroupList; nothing when the document is not one.
std::optional<std::vector<APIGroup>> DecodeGroups(std::string_view text) {
  auto decoded = text::DecodeJson(text);
  if (!decoded) return std::nullopt;
  json& doc = *decoded;
  if (!doc.is_object() || !doc.contains("groups") || !doc["groups"].is_array()) return std::nullopt;
  std::vector<APIGroup> groups;
  for (const auto& g : doc["groups"]) {
    if (!g.is_object() || !g.contains("versions") || !g["versions"].is_array()) return std::nullopt;
    APIGroup group{Str(g, "name"), {}, {}};
    for (const auto& v : g["versions"]) {
      if (!v.is_object() || Str(v, "groupVersion").empty()) return std::nullopt;
      group.versions.push_back(Str(v, "groupVersion"));
    }
    if (auto p = g.find("preferredVersion"); p != g.end() && p->is_object()) group.preferred = Str(*p, "groupVersion");
    if (group.preferred.empty() && !group.versions.empty()) group.preferred = group.versions.front();
    groups.push_back(std::move(group));
  }
  return groups;
}

std::optional<std::vector<APIResource>> DecodeResources(std::string_view text) {
  auto decoded = text::DecodeJson(text);
  if (!decoded) return std::nullopt;
  json& doc = *decoded;
  if (!doc.is_object() || !doc.contains("resources") || !doc["resources"].is_array()) return std::nullopt;
  std::vector<APIResource> out;
  for (const auto& r : doc["resources"]) {
    if (!r.is_object() || Str(r, "name").empty()) return std::nullopt;
    APIResource res{Str(r, "name"), Str(r, "singularName"), Str(r, "kind"), r.value("namespaced", json()) == true, {}};
    if (auto verbs = r.find("verbs"); verbs != r.end() && verbs->is_array()) {
      for (const auto& v : *verbs) {
        if (v.is_string()) res.verbs.push_back(v.get<std::string>());
      }
    }
    out.push_back(std::move(res));
  }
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

rest::RawResult DiscoveryClient::Fetch(std::string_view path) {
  std::chrono::milliseconds limit = kDiscoveryTimeout;
  if (look_up_deadline_) {
    if (auto late = OverTime()) return {.body = {}, .status_code = 0, .error = *late};
    limit = std::min(
        limit, std::chrono::ceil<std::chrono::milliseconds>(*look_up_deadline_ - std::chrono::steady_clock::now()));
  }
  ++server_requests_;
  // As the standard client: the server is told how long we wait, and we wait no longer.
  return rest_.Get().AbsPath({path}).Param("timeout", "32s").Timeout(limit).Do();
}

std::optional<errors::Error> DiscoveryClient::OverTime() const {
  if (!look_up_deadline_ || std::chrono::steady_clock::now() < *look_up_deadline_) return std::nullopt;
  return errors::Error(fmt::format("the look-up did not finish within {}", text::FormatDuration(look_up_limit_)));
}

errors::Result<std::vector<APIGroup>> DiscoveryClient::ServerGroups() {
  auto path = cache_ ? std::optional<std::string>(cache_->GroupsPath()) : std::nullopt;
  if (auto cached = Cached(path)) {
    if (auto groups = DecodeGroups(*cached)) return *groups;
  }
  ordered_json list = {{"kind", "APIGroupList"}, {"apiVersion", "v1"}, {"groups", ordered_json::array()}};
  // Either prefix may be missing or closed to us; the other still counts.
  auto legacy = Fetch("/api");
  if (legacy.ok()) {
    auto doc = text::DecodeJson(legacy.body).value_or(json());
    if (!doc.is_object() || !doc.contains("versions") || !doc["versions"].is_array())
      return errors::Fail(DecodeError("/api"));
    ordered_json versions = ordered_json::array();
    for (const auto& v : doc["versions"]) {
      if (!v.is_string()) return errors::Fail(DecodeError("/api"));
      versions.push_back({{"groupVersion", v.get<std::string>()}, {"version", v.get<std::string>()}});
    }
    if (!versions.empty()) {
      list["groups"].push_back({{"name", ""}, {"versions", versions}, {"preferredVersion", versions[0]}});
    }
  } else if (rest::IsForbidden(*legacy.error)) {
    if (!refusal_) refusal_ = FetchError("/api", legacy);
  } else if (!rest::IsNotFound(*legacy.error)) {
    return errors::Fail(FetchError("/api", legacy));
  }
  auto apis = Fetch("/apis");
  if (apis.ok()) {
    auto doc = text::DecodeOrderedJson(apis.body).value_or(ordered_json());
    if (!doc.is_object() || !DecodeGroups(apis.body)) return errors::Fail(DecodeError("/apis"));
    for (auto& g : doc["groups"]) list["groups"].push_back(std::move(g));
  } else if (rest::IsForbidden(*apis.error)) {
    if (!refusal_) refusal_ = FetchError("/apis", apis);
  } else if (!rest::IsNotFound(*apis.error)) {
    return errors::Fail(FetchError("/apis", apis));
  }
  std::string text = list.dump();
  Store(path, text);
  return *DecodeGroups(text);
}

errors::Result<std::vector<APIResource>> DiscoveryClient::ServerResources(const std::string& group_version) {
  auto path = cache_ ? cache_->ResourcesPath(group_version) : std::nullopt;
  if (auto cached = Cached(path)) {
    if (auto resources = DecodeResources(*cached)) return *resources;
  }
  std::string url = ResourcesURL(group_version);
  auto result = Fetch(url);
  if (!result.ok()) {
    if (group_version == "v1" && rest::IsNotFound(*result.error)) return std::vector<APIResource>();
    return errors::Fail(*result.error);
  }
  auto doc = text::DecodeOrderedJson(result.body).value_or(ordered_json());
  auto resources = DecodeResources(result.body);
  if (!doc.is_object() || !resources) return errors::Fail(DecodeError(url));
  doc["kind"] = "APIResourceList";
  doc["apiVersion"] = "v1";
  doc["groupVersion"] = group_version;
  Store(path, doc.dump());
  return *resources;
}

errors::Result<std::optional<ResourceMapping>> DiscoveryClient::Search(std::string_view lower,
                                                                       std::vector<errors::Error>& failures) {
  auto groups = ServerGroups();
  if (!groups) return errors::Fail(groups.error());
  auto find_in = [&](const APIGroup& group, const std::string& gv) -> std::optional<ResourceMapping> {
    auto resources = ServerResources(gv);
    if (!resources) {
      failures.push_back(errors::Wrap(text::Printable(gv), resources.error()));
      return std::nullopt;
    }
    for (const auto& r : *resources) {
      if (r.name.find('/') == std::string::npos && Lower(r.name) == lower) {
        auto slash = gv.find('/');
        return ResourceMapping{group.name, slash == std::string::npos ? gv : gv.substr(slash + 1), r.name, r.kind,
                               r.namespaced};
      }
    }
    return std::nullopt;
  };
  // Past the look-up's limit one error says so, rather than one per group version left.
  for (const auto& group : *groups) {
    if (auto found = find_in(group, group.preferred)) return found;
    if (auto late = OverTime()) return errors::Fail(*late);
  }
  for (const auto& group : *groups) {
    for (const auto& gv : group.versions) {
      if (gv == group.preferred) continue;
      if (auto found = find_in(group, gv)) return found;
      if (auto late = OverTime()) return errors::Fail(*late);
    }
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
