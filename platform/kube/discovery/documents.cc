#include "platform/kube/discovery/documents.h"

#include <algorithm>
#include <map>

#include "platform/text/json_decode.h"
#include "platform/text/unicode.h"

namespace orx::kube::discovery {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

template <class Json>
std::string Str(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->template get<std::string>() : std::string();
}

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The strings of an array member; absent or not an array: none.
ordered_json Strings(const ordered_json& object, const char* key) {
  ordered_json out = ordered_json::array();
  if (auto it = object.find(key); it != object.end() && it->is_array()) {
    for (const auto& v : *it) {
      if (v.is_string()) out.push_back(v);
    }
  }
  return out;
}

// The kind an aggregated entry answers with; nothing when it names none, and then the entry is
// left out, as kubectl leaves it out.
std::optional<ordered_json> ResponseKind(const ordered_json& entry) {
  auto it = entry.find("responseKind");
  if (it == entry.end() || !it->is_object() || Str(*it, "kind").empty()) return std::nullopt;
  return *it;
}

// One resource of an aggregated version, with its subresources, as APIResourceList entries.
bool AddResource(const ordered_json& r, ordered_json& out) {
  if (!r.is_object() || Str(r, "resource").empty()) return false;
  const std::string name = Str(r, "resource");
  const bool namespaced = Str(r, "scope") == "Namespaced";
  if (auto kind = ResponseKind(r)) {
    ordered_json entry = {{"name", name}, {"singularName", Str(r, "singularResource")}, {"namespaced", namespaced}};
    if (!Str(*kind, "group").empty()) entry["group"] = Str(*kind, "group");
    if (!Str(*kind, "version").empty()) entry["version"] = Str(*kind, "version");
    entry["kind"] = Str(*kind, "kind");
    entry["verbs"] = Strings(r, "verbs");
    if (auto short_names = Strings(r, "shortNames"); !short_names.empty()) entry["shortNames"] = short_names;
    if (auto categories = Strings(r, "categories"); !categories.empty()) entry["categories"] = categories;
    out.push_back(std::move(entry));
  }
  if (auto subs = r.find("subresources"); subs != r.end() && subs->is_array()) {
    for (const auto& s : *subs) {
      if (!s.is_object() || Str(s, "subresource").empty()) return false;
      auto kind = ResponseKind(s);
      if (!kind) continue;
      ordered_json entry = {{"name", name + "/" + Str(s, "subresource")},
                            {"singularName", Str(r, "singularResource")},
                            {"namespaced", namespaced}};
      if (!Str(*kind, "group").empty()) entry["group"] = Str(*kind, "group");
      if (!Str(*kind, "version").empty()) entry["version"] = Str(*kind, "version");
      entry["kind"] = Str(*kind, "kind");
      entry["verbs"] = Strings(s, "verbs");
      out.push_back(std::move(entry));
    }
  }
  return true;
}

}  // namespace

bool IsAggregatedDiscovery(std::string_view content_type) {
  auto semicolon = std::min(content_type.find(';'), content_type.size());
  if (text::ToLower(Trimmed(content_type.substr(0, semicolon))) != "application/json") return false;
  std::map<std::string, std::string, std::less<>> params;
  for (std::string_view rest = content_type.substr(semicolon); !rest.empty();) {
    rest.remove_prefix(1);
    std::string_view param = rest.substr(0, rest.find(';'));
    rest.remove_prefix(param.size());
    auto eq = param.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view value = Trimmed(param.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    params[text::ToLower(Trimmed(param.substr(0, eq)))] = std::string(value);
  }
  return params["g"] == "apidiscovery.k8s.io" && params["as"] == "APIGroupDiscoveryList" &&
         (params["v"] == "v2" || params["v"] == "v2beta1");
}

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

std::optional<std::vector<std::string>> DecodeVersions(std::string_view text) {
  auto doc = text::DecodeJson(text).value_or(json());
  if (!doc.is_object() || !doc.contains("versions") || !doc["versions"].is_array()) return std::nullopt;
  std::vector<std::string> versions;
  for (const auto& v : doc["versions"]) {
    if (!v.is_string()) return std::nullopt;
    versions.push_back(v.get<std::string>());
  }
  return versions;
}

std::optional<AggregatedDiscovery> DecodeAggregated(std::string_view text) {
  auto decoded = text::DecodeOrderedJson(text);
  if (!decoded) return std::nullopt;
  const ordered_json& doc = *decoded;
  if (!doc.is_object() || !doc.contains("items") || !doc["items"].is_array()) return std::nullopt;
  AggregatedDiscovery out;
  for (const auto& item : doc["items"]) {
    if (!item.is_object() || !item.contains("versions") || !item["versions"].is_array()) return std::nullopt;
    std::string name;
    if (auto meta = item.find("metadata"); meta != item.end() && meta->is_object()) name = Str(*meta, "name");
    ordered_json versions = ordered_json::array();
    for (const auto& v : item["versions"]) {
      if (!v.is_object() || Str(v, "version").empty()) return std::nullopt;
      std::string gv = name.empty() ? Str(v, "version") : name + "/" + Str(v, "version");
      if (Str(v, "freshness") == "Stale") {
        out.stale.push_back(gv);
        continue;
      }
      ordered_json resources = ordered_json::array();
      if (auto list = v.find("resources"); list != v.end()) {
        if (!list->is_array()) return std::nullopt;
        for (const auto& r : *list) {
          if (!AddResource(r, resources)) return std::nullopt;
        }
      }
      versions.push_back({{"groupVersion", gv}, {"version", Str(v, "version")}});
      out.lists.emplace_back(gv, ordered_json{{"kind", "APIResourceList"},
                                              {"apiVersion", "v1"},
                                              {"groupVersion", gv},
                                              {"resources", std::move(resources)}});
    }
    // The server lists a group's versions in the order of its preference.
    ordered_json group = {{"name", name}, {"versions", versions}};
    if (!versions.empty()) group["preferredVersion"] = versions[0];
    out.groups.push_back(std::move(group));
  }
  return out;
}

}  // namespace orx::kube::discovery
