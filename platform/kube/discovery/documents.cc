/*
 * Turns the JSON discovery answers of a Kubernetes API server into groups, resources and versions,
 * and rewrites the aggregated form as classic entries. The Decode functions parse the text, then
 * go through ReadDocument, which requires the top-level list and walks the tree with nested reader
 * callbacks. Those callbacks append to the output as they go, while faults gather in the reader,
 * so the output counts only once the reader is still ok at the end; otherwise the caller gets
 * nothing, not a partial result.
 */
#include "platform/kube/discovery/documents.h"

#include <algorithm>
#include <map>

#include "platform/text/json_decode.h"
#include "platform/text/json_record.h"
#include "platform/text/unicode.h"

namespace orx::kube::discovery {

namespace {

using nlohmann::ordered_json;
using text::JsonRecordReader;

// Strips spaces and tabs only. The result is a view into the caller's text, so it must not outlive
// it. A blank text gives an empty view.
std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // For " v2 " the first kept index is 1 and the last is 2, so the length is 2 - 1 + 1 = 2.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A text member that must be there and not be empty.
void NonEmpty(JsonRecordReader& r, std::string_view key, std::string* out) {
  r.String(key, out);
  // Callers pass a fresh string, so a member that was left unread fails here just like one that is
  // "".
  if (out->empty()) r.Fail(key, "empty");
}

// A member that must be there, whatever is in it.
void Require(JsonRecordReader& r, std::string_view key) {
  // Once the reader has failed, the lookup is skipped and no second fault is raised.
  if (r.ok() && r.Find(key) == nullptr) r.Fail(key, "missing");
}

// A document whose members read(reader) takes. It is not one when it is not a JSON object, lacks
// its list, or holds a member of another form than the standard client reads.
template <class Read>
bool ReadDocument(const ordered_json& doc, std::string_view list, Read read) {
  JsonRecordReader r(doc, "");
  Require(r, list);
  // This runs even when the list is missing, so read may fill its output although the result is
  // false. Callers must drop that output.
  read(r);
  return r.ok();
}

void ReadGroup(JsonRecordReader& g, APIGroup* group) {
  g.String("name", &group->name);
  Require(g, "versions");
  // The pointer into versions is used before the next emplace_back can move the elements.
  g.Records("versions", [&](JsonRecordReader& v) { NonEmpty(v, "groupVersion", &group->versions.emplace_back()); });
  g.Record("preferredVersion", [&](JsonRecordReader& p) { p.String("groupVersion", &group->preferred); });
  // Without a named preference the first listed version stands in: with versions "apps/v1" and
  // "apps/v1beta1", preferred becomes "apps/v1". A group with no versions keeps it empty.
  if (group->preferred.empty() && !group->versions.empty()) group->preferred = group->versions.front();
}

void ReadResource(JsonRecordReader& r, APIResource* resource) {
  NonEmpty(r, "name", &resource->name);
  r.String("singularName", &resource->singular_name);
  r.String("kind", &resource->kind);
  r.Bool("namespaced", &resource->namespaced);
  r.Strings("verbs", &resource->verbs);
}

// The kind an aggregated entry answers with. An entry that names no kind is left out, as kubectl
// leaves it out.
struct ResponseKind {
  std::string group, version, kind;
};

// The fields stay empty where nothing was read, and callers test kind for emptiness to decide
// whether to emit an entry.
ResponseKind ReadResponseKind(JsonRecordReader& r) {
  ResponseKind out;
  r.Record("responseKind", [&](JsonRecordReader& k) {
    k.String("group", &out.group);
    k.String("version", &out.version);
    k.String("kind", &out.kind);
  });
  return out;
}

// An APIResourceList entry for a resource or subresource of the aggregated form.
ordered_json ListEntry(const std::string& name, const std::string& singular, bool namespaced, const ResponseKind& kind,
                       const std::vector<std::string>& verbs) {
  ordered_json entry = {{"name", name}, {"singularName", singular}, {"namespaced", namespaced}};
  // An empty group or version gets no key at all, so a kind with group "" and version "v1" carries
  // only "version".
  if (!kind.group.empty()) entry["group"] = kind.group;
  if (!kind.version.empty()) entry["version"] = kind.version;
  entry["kind"] = kind.kind;
  entry["verbs"] = verbs;
  return entry;
}

// One resource of an aggregated version, with its subresources, as APIResourceList entries.
void AddResource(JsonRecordReader& r, ordered_json& out) {
  std::string name, singular, scope;
  std::vector<std::string> verbs, short_names, categories;
  NonEmpty(r, "resource", &name);
  r.String("singularResource", &singular);
  r.String("scope", &scope);
  const ResponseKind kind = ReadResponseKind(r);
  r.Strings("verbs", &verbs);
  r.Strings("shortNames", &short_names);
  r.Strings("categories", &categories);
  // The match is exact; any other scope, and an absent one, counts as not namespaced.
  const bool namespaced = scope == "Namespaced";
  if (!kind.kind.empty()) {
    ordered_json entry = ListEntry(name, singular, namespaced, kind, verbs);
    if (!short_names.empty()) entry["shortNames"] = short_names;
    if (!categories.empty()) entry["categories"] = categories;
    out.push_back(std::move(entry));
  }
  // Subresources are read even when the resource itself named no kind and got no entry of its own.
  r.Records("subresources", [&](JsonRecordReader& s) {
    std::string sub;
    std::vector<std::string> sub_verbs;
    NonEmpty(s, "subresource", &sub);
    const ResponseKind sub_kind = ReadResponseKind(s);
    s.Strings("verbs", &sub_verbs);
    // Resource "pods" with subresource "log" becomes "pods/log". The singular name and the scope
    // come from the parent; kind and verbs are the subresource's own.
    if (!sub_kind.kind.empty()) out.push_back(ListEntry(name + "/" + sub, singular, namespaced, sub_kind, sub_verbs));
  });
}

// One group of the aggregated form: an APIGroup entry of its current versions, and a list each.
void AddAggregatedGroup(JsonRecordReader& item, AggregatedDiscovery& out) {
  std::string name;
  item.Record("metadata", [&](JsonRecordReader& meta) { meta.String("name", &name); });
  Require(item, "versions");
  ordered_json versions = ordered_json::array();
  item.Records("versions", [&](JsonRecordReader& v) {
    std::string version, freshness;
    NonEmpty(v, "version", &version);
    v.String("freshness", &freshness);
    // The core group has an empty name, so its version stands alone: "v1", against "apps/v1" for
    // the group "apps".
    const std::string gv = name.empty() ? version : name + "/" + version;
    // A stale version returns before its resources are read, so it adds neither a list nor a
    // versions entry, only its name in out.stale.
    if (freshness == "Stale") {
      out.stale.push_back(gv);
      return;
    }
    ordered_json resources = ordered_json::array();
    v.Records("resources", [&](JsonRecordReader& r) { AddResource(r, resources); });
    versions.push_back({{"groupVersion", gv}, {"version", version}});
    out.lists.emplace_back(gv, ordered_json{{"kind", "APIResourceList"},
                                            {"apiVersion", "v1"},
                                            {"groupVersion", gv},
                                            {"resources", std::move(resources)}});
  });
  // The server lists a group's versions in the order of its preference.
  ordered_json group = {{"name", name}, {"versions", versions}};
  // The versions were copied into the group, so the first is still there to use. A group whose
  // versions are all stale is still added, with an empty list and no preferredVersion.
  if (!versions.empty()) group["preferredVersion"] = versions[0];
  out.groups.push_back(std::move(group));
}

}  // namespace

bool IsAggregatedDiscovery(std::string_view content_type) {
  // Without a semicolon find gives npos, which min turns into the text's length. The parameter
  // text below is then empty and the loop does not run.
  auto semicolon = std::min(content_type.find(';'), content_type.size());
  if (text::ToLower(Trimmed(content_type.substr(0, semicolon))) != "application/json") return false;
  std::map<std::string, std::string, std::less<>> params;
  for (std::string_view rest = content_type.substr(semicolon); !rest.empty();) {
    // Here rest starts at a semicolon. From ";g=x;v=v2" one turn takes "g=x" and leaves ";v=v2".
    // The whole parameter is removed before the continue below, so each turn makes progress.
    rest.remove_prefix(1);
    std::string_view param = rest.substr(0, rest.find(';'));
    rest.remove_prefix(param.size());
    auto eq = param.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view value = Trimmed(param.substr(eq + 1));
    // The length test keeps a lone quote from serving as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // Parameter names are lowercased but values keep their case. When a name comes twice, the last
    // value wins.
    params[text::ToLower(Trimmed(param.substr(0, eq)))] = std::string(value);
  }
  // Indexing the map with an absent name gives an empty string, which matches none of the wanted
  // values.
  return params["g"] == "apidiscovery.k8s.io" && params["as"] == "APIGroupDiscoveryList" &&
         (params["v"] == "v2" || params["v"] == "v2beta1");
}

std::optional<std::vector<APIGroup>> ReadGroups(const ordered_json& doc) {
  std::vector<APIGroup> groups;
  auto read = [&](JsonRecordReader& r) {
    r.Records("groups", [&](JsonRecordReader& g) { ReadGroup(g, &groups.emplace_back()); });
  };
  if (!ReadDocument(doc, "groups", read)) return std::nullopt;
  return groups;
}

std::optional<std::vector<APIGroup>> DecodeGroups(std::string_view text) {
  auto doc = text::DecodeOrderedJson(text);
  return doc ? ReadGroups(*doc) : std::nullopt;
}

std::optional<std::vector<APIResource>> ReadResources(const ordered_json& doc) {
  std::vector<APIResource> resources;
  auto read = [&](JsonRecordReader& r) {
    r.Records("resources", [&](JsonRecordReader& res) { ReadResource(res, &resources.emplace_back()); });
  };
  if (!ReadDocument(doc, "resources", read)) return std::nullopt;
  return resources;
}

std::optional<std::vector<APIResource>> DecodeResources(std::string_view text) {
  auto doc = text::DecodeOrderedJson(text);
  return doc ? ReadResources(*doc) : std::nullopt;
}

std::optional<std::vector<std::string>> DecodeVersions(std::string_view text) {
  auto doc = text::DecodeOrderedJson(text);
  std::vector<std::string> versions;
  // A failed parse is tested first, so doc is dereferenced only when it holds a document.
  if (!doc || !ReadDocument(*doc, "versions", [&](JsonRecordReader& r) { r.Strings("versions", &versions); })) {
    return std::nullopt;
  }
  return versions;
}

std::optional<AggregatedDiscovery> DecodeAggregated(std::string_view text) {
  auto doc = text::DecodeOrderedJson(text);
  AggregatedDiscovery out;
  auto read = [&](JsonRecordReader& r) {
    // Groups, lists and stale names from all items gather in the one out, which is discarded whole
    // if a later item is malformed.
    r.Records("items", [&](JsonRecordReader& item) { AddAggregatedGroup(item, out); });
  };
  if (!doc || !ReadDocument(*doc, "items", read)) return std::nullopt;
  return out;
}

}  // namespace orx::kube::discovery
