/*
 * Builds the discovery documents from the API surface table and registers the routes that serve
 * them. AddDiscoveryRoutes makes each document once, at registration, and the handlers keep their
 * own copies; each request only checks for a discovery fault and, for /api and /apis, chooses
 * between the classic and the aggregated form by the Accept header. The handlers share the cluster
 * state by reference, so it must outlive the server.
 */
#include "tools/devcluster/discovery.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "tools/devcluster/api_surface.h"
#include "tools/devcluster/http_answers.h"
#include "tools/devcluster/route_faults.h"

namespace orx::devcluster {
namespace {

constexpr std::string_view kDiscoveryGroup = "apidiscovery.k8s.io";
constexpr std::string_view kDiscoveryKind = "APIGroupDiscoveryList";

// Strips spaces and tabs. Once a first other character is found, a last one exists too, so the
// second search cannot fail.
std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

Json Strings(const std::vector<std::string>& words) {
  // Starts as an array so that an empty list is written as [] and not as null.
  Json out = Json::array();
  for (const auto& w : words) out.push_back(w);
  return out;
}

Json GroupVersionRef(const ServedGroup& g, const ServedVersion& v) {
  return {{"groupVersion", g.GroupVersion(v)}, {"version", v.version}};
}

// The first version listed is the preferred one, so a group needs at least one version: front() on
// an empty vector is undefined.
Json LegacyGroup(const ServedGroup& g) {
  Json versions = Json::array();
  for (const auto& v : g.versions) versions.push_back(GroupVersionRef(g, v));
  return {{"name", g.name}, {"versions", versions}, {"preferredVersion", GroupVersionRef(g, g.versions.front())}};
}

// An APIResourceList: each resource, and each subresource as "resource/subresource".
Json LegacyResources(const ServedGroup& g, const ServedVersion& v) {
  Json resources = Json::array();
  for (const auto& r : v.resources) {
    Json entry = {{"name", r.plural},
                  {"singularName", r.singular},
                  {"namespaced", r.namespaced},
                  {"kind", r.kind},
                  {"verbs", Strings(r.verbs)}};
    if (!r.short_names.empty()) entry["shortNames"] = Strings(r.short_names);
    if (!r.categories.empty()) entry["categories"] = Strings(r.categories);
    resources.push_back(std::move(entry));
    for (const auto& s : r.subresources) {
      Json sub = {{"name", r.plural + "/" + s.name}, {"singularName", ""}, {"namespaced", r.namespaced}};
      // The group and version are written only where they differ from those of the list. A client
      // takes a resource without them to belong to the list's own group version.
      if (s.group != g.name || s.version != v.version) {
        sub["group"] = s.group;
        sub["version"] = s.version;
      }
      sub["kind"] = s.kind;
      sub["verbs"] = Strings(s.verbs);
      resources.push_back(std::move(sub));
    }
  }
  return {
      {"kind", "APIResourceList"}, {"apiVersion", "v1"}, {"groupVersion", g.GroupVersion(v)}, {"resources", resources}};
}

Json Kind(const std::string& group, const std::string& version, const std::string& kind) {
  return {{"group", group}, {"version", version}, {"kind", kind}};
}

// Nests resources and subresources under each version, so one document replaces the separate lists
// of the classic form.
Json AggregatedGroup(const ServedGroup& g) {
  Json versions = Json::array();
  for (const auto& v : g.versions) {
    Json resources = Json::array();
    for (const auto& r : v.resources) {
      Json entry = {{"resource", r.plural},
                    {"responseKind", Kind(g.name, v.version, r.kind)},
                    {"scope", r.namespaced ? "Namespaced" : "Cluster"},
                    {"singularResource", r.singular},
                    {"verbs", Strings(r.verbs)}};
      if (!r.short_names.empty()) entry["shortNames"] = Strings(r.short_names);
      if (!r.categories.empty()) entry["categories"] = Strings(r.categories);
      if (!r.subresources.empty()) {
        Json subs = Json::array();
        for (const auto& s : r.subresources) {
          // Unlike the classic list, this names the group and version of the kind even when they
          // equal the parent's.
          subs.push_back({{"subresource", s.name},
                          {"responseKind", Kind(s.group, s.version, s.kind)},
                          {"verbs", Strings(s.verbs)}});
        }
        entry["subresources"] = std::move(subs);
      }
      resources.push_back(std::move(entry));
    }
    versions.push_back({{"version", v.version}, {"resources", resources}, {"freshness", "Current"}});
  }
  Json metadata = {{"creationTimestamp", nullptr}};
  // The core group has an empty name, so its item carries no name at all.
  if (!g.name.empty()) metadata["name"] = g.name;
  return {{"metadata", metadata}, {"versions", versions}};
}

// An APIGroupDiscoveryList of the core group alone (for /api) or of all the others (for /apis);
// the version goes in later.
Json AggregatedList(bool core) {
  Json items = Json::array();
  for (const auto& g : ApiSurface()) {
    // With core true this keeps the group with the empty name; with core false, those that have
    // one.
    if (g.name.empty() == core) items.push_back(AggregatedGroup(g));
  }
  return {{"kind", kDiscoveryKind}, {"apiVersion", ""}, {"metadata", Json::object()}, {"items", items}};
}

bool DiscoveryFaultAnswered(ClusterState& state, const httplib::Request& req, httplib::Response& res) {
  // Read on each request, not at registration. Zero means that no fault is set.
  int code = state.global_faults.StatusFor(Route::kDiscovery);
  if (code == 0) return false;
  // 403 and 404 get an error of their own kind; any other code is described as an internal error.
  WriteInjectedError(res, state.global_faults,
                     code == 403
                         ? ApiError{403, "Forbidden",
                                    fmt::format("forbidden: User \"devcluster-user\" cannot get path \"{}\"", req.path),
                                    Json::object()}
                     : code == 404 ? PathNotFound()
                                   : InternalError("injected fault"));
  return true;
}

// Serves `body` unless a discovery fault replaces it.
httplib::Server::Handler Serve(ClusterState& state, Json body) {
  // The body is copied into the handler, because the argument is gone when requests arrive.
  return [&state, body](const httplib::Request& req, httplib::Response& res) {
    if (DiscoveryFaultAnswered(state, req, res)) return;
    WriteJson(res, 200, body);
  };
}

// Serves `legacy`, or `aggregated` in the version the client asks for.
httplib::Server::Handler ServeEither(ClusterState& state, Json legacy, Json aggregated) {
  return [&state, legacy, aggregated](const httplib::Request& req, httplib::Response& res) {
    if (DiscoveryFaultAnswered(state, req, res)) return;
    // Caches must keep the two forms apart.
    res.set_header("Vary", "Accept");
    // The legacy fault wins over whatever the Accept header asks for.
    auto version = state.global_faults.Has(FaultMode::kLegacyDiscovery)
                       ? std::nullopt
                       : AggregatedDiscoveryVersion(req.get_header_value("Accept"));
    if (!version) return WriteJson(res, 200, legacy);
    // A copy for this request: the captured document is shared, and the next client may ask for
    // the other version.
    Json body = aggregated;
    body["apiVersion"] = fmt::format("{}/{}", kDiscoveryGroup, *version);
    WriteJson(res, 200, body,
              fmt::format("application/json;g={};v={};as={}", kDiscoveryGroup, *version, kDiscoveryKind));
  };
}

}  // namespace

// For "application/json;g=apidiscovery.k8s.io;v=v2;as=APIGroupDiscoveryList,application/json" the
// first range matches and gives "v2". A plain "application/json" has no parameters and gives
// nothing, as does an empty header. Ranges are tried in the order written; q weights are not
// considered.
std::optional<std::string> AggregatedDiscoveryVersion(std::string_view accept) {
  for (std::size_t start = 0; start <= accept.size();) {
    // find returns npos when there is no further comma; min turns that into the end of the text.
    // The next start then lies past the end, which stops the loop.
    std::size_t end = std::min(accept.find(',', start), accept.size());
    std::string_view range = accept.substr(start, end - start);
    start = end + 1;
    std::size_t semicolon = std::min(range.find(';'), range.size());
    if (Trimmed(range.substr(0, semicolon)) != "application/json") continue;
    std::map<std::string_view, std::string_view> params;
    for (range.remove_prefix(semicolon); !range.empty();) {
      // The rest begins with a semicolon here: drop it, cut off the text up to the next one, and
      // repeat. ";g=a;v=v2" gives g=a, then v=v2.
      range.remove_prefix(1);
      std::string_view param = range.substr(0, range.find(';'));
      range.remove_prefix(param.size());
      auto eq = param.find('=');
      if (eq != std::string_view::npos) params[Trimmed(param.substr(0, eq))] = Trimmed(param.substr(eq + 1));
    }
    // A missing parameter reads as an empty string from the map and so does not match.
    if (params["g"] != kDiscoveryGroup || params["as"] != kDiscoveryKind) continue;
    // Any other version falls through to the next range.
    if (params["v"] == "v2" || params["v"] == "v2beta1") return std::string(params["v"]);
  }
  return std::nullopt;
}

// The port must be set in the state before this call, because it is formatted into the /api
// document here.
void AddDiscoveryRoutes(httplib::Server& server, ClusterState& state) {
  // Does not go through the discovery fault check, so a discovery fault leaves this route working.
  server.Get("/version", [](const httplib::Request&, httplib::Response& res) {
    WriteJson(res, 200,
              {{"major", "1"},
               {"minor", "32"},
               {"gitVersion", "v1.32.4"},
               {"gitCommit", "devcluster"},
               {"gitTreeState", "clean"},
               {"buildDate", "2025-04-22T00:00:00Z"},
               {"goVersion", "go1.23.8"},
               {"compiler", "gc"},
               {"platform", "linux/amd64"}});
  });
  Json core_versions = Json::array();
  Json groups = Json::array();
  for (const auto& g : ApiSurface()) {
    for (const auto& v : g.versions) {
      // Core versions live at /api/VERSION, the others at /apis/GROUP/VERSION.
      server.Get(g.name.empty() ? "/api/" + v.version : "/apis/" + g.GroupVersion(v),
                 Serve(state, LegacyResources(g, v)));
      if (g.name.empty()) core_versions.push_back(v.version);
    }
    // The core group is left out of the /apis list and has no group document.
    if (g.name.empty()) continue;
    groups.push_back(LegacyGroup(g));
    Json group = {{"kind", "APIGroup"}, {"apiVersion", "v1"}};
    // The standalone document is the list's entry plus kind and apiVersion.
    group.update(LegacyGroup(g));
    server.Get("/apis/" + g.name, Serve(state, group));
  }
  std::string self = fmt::format("127.0.0.1:{}", state.port);
  Json versions = {
      {"kind", "APIVersions"},
      {"versions", core_versions},
      {"serverAddressByClientCIDRs", Json::array({Json{{"clientCIDR", "0.0.0.0/0"}, {"serverAddress", self}}})}};
  server.Get("/api", ServeEither(state, versions, AggregatedList(true)));
  server.Get("/apis", ServeEither(state, {{"kind", "APIGroupList"}, {"apiVersion", "v1"}, {"groups", groups}},
                                  AggregatedList(false)));
}

}  // namespace orx::devcluster
