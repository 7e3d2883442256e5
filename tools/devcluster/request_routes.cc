/*
 * Answers the HTTP calls on console requests: create, list, watch, get and delete, with the other
 * methods refused. A create is decoded, passed through the injected faults and the namespace
 * check, validated, and only then stored and queued for the controller, which works on it
 * separately from the HTTP answer. Reads and deletes go straight to the store, and a watch is
 * handed over to StartWatch. The handlers share one ClusterState, which holds the store, the
 * machines with their faults, and the controller.
 */
#include <fmt/format.h>

#include <map>
#include <set>

#include "platform/crypto/random.h"
#include "platform/net/dns_name.h"
#include "platform/text/json_decode.h"
#include "platform/text/quote.h"
#include "platform/text/time.h"
#include "tools/devcluster/http_answers.h"
#include "tools/devcluster/options.h"
#include "tools/devcluster/resource_routes.h"
#include "tools/devcluster/route_faults.h"
#include "tools/devcluster/watch_stream.h"

namespace orx::devcluster {
namespace {

constexpr const char* kKind = "VirtualMachineWebConsoleRequest";
// As the real server: a generated name is the prefix, cut to 58 characters, and five of these.
constexpr std::string_view kSuffixAlphabet = "bcdfghjklmnpqrstvwxz2456789";
// With the five random characters this makes 63, the longest label DNS permits.
constexpr std::size_t kMaxPrefix = 58;

// Integers are tested before numbers in general, since is_number is true for both: 7 gives
// "integer" and 7.5 gives "number".
std::string JsonTypeName(const Json& v) {
  if (v.is_string()) return "string";
  if (v.is_number_integer()) return "integer";
  if (v.is_number()) return "number";
  if (v.is_boolean()) return "boolean";
  if (v.is_object()) return "object";
  if (v.is_array()) return "array";
  return "null";
}

// Checks spec.name and spec.publicKey as the resource's schema does.
std::vector<std::pair<std::string, std::string>> SpecCauses(const Json& body) {
  // Causes are collected instead of stopping at the first, so one answer can name both members.
  // Without a spec object there are no members to look at, and a single cause stands for the
  // whole.
  std::vector<std::pair<std::string, std::string>> causes;
  if (!body.contains("spec") || !body["spec"].is_object()) {
    causes.emplace_back("spec", "Required value");
    return causes;
  }
  for (const char* member : {"name", "publicKey"}) {
    std::string field = fmt::format("spec.{}", member);
    const Json& spec = body["spec"];
    // An empty string counts as missing. A null is present but not a string, so it takes the type
    // branch below.
    if (!spec.contains(member) || (spec[member].is_string() && spec[member].get_ref<const std::string&>().empty())) {
      causes.emplace_back(field, "Required value");
    } else if (!spec[member].is_string()) {
      // The type name fills both the value and the type place: a publicKey of 7 gives `Invalid
      // value: "integer": spec.publicKey in body must be of type string: "integer"`.
      std::string type = JsonTypeName(spec[member]);
      causes.emplace_back(
          field, fmt::format("Invalid value: \"{}\": {} in body must be of type string: \"{}\"", type, field, type));
    }
  }
  return causes;
}

// The members of the body that the resource does not declare, as "spec.x".
std::vector<std::string> UnknownFields(const Json& body) {
  // Known members by the object that holds them, with "" for the top level. Only these four
  // objects are examined, so keys inside labels or annotations are not reported. The map's order
  // puts top-level names first, then metadata, spec and status.
  static const std::map<std::string, std::set<std::string>> kKnown = {
      {"", {"kind", "apiVersion", "metadata", "spec", "status"}},
      {"spec", {"name", "publicKey"}},
      {"status", {"response", "expiryTime", "proxyAddr"}},
      {"metadata",
       {"name", "generateName", "namespace", "selfLink", "uid", "resourceVersion", "generation", "creationTimestamp",
        "deletionTimestamp", "deletionGracePeriodSeconds", "labels", "annotations", "ownerReferences", "finalizers",
        "managedFields"}}};
  std::vector<std::string> unknown;
  for (const auto& [member, known] : kKnown) {
    // An absent member becomes a null that the next test skips. The conditional yields a
    // temporary, which the const reference keeps alive for the rest of the iteration.
    const Json& object = member.empty() ? body : (body.contains(member) ? body[member] : Json());
    if (!object.is_object()) continue;
    for (const auto& [key, value] : object.items()) {
      if (!known.contains(key)) unknown.push_back(member.empty() ? key : member + "." + key);
    }
  }
  return unknown;
}

// A string member of metadata: nothing when absent, null or empty.
std::expected<std::optional<std::string>, ApiError> MetadataString(const Json& body, const char* member) {
  // The result has three outcomes: an error for a wrong type, an empty optional, or a non-empty
  // string. Any metadata present must already be an object, which Decode checks before its own
  // call here.
  if (!body.contains("metadata")) return std::nullopt;
  const Json& metadata = body["metadata"];
  if (!metadata.contains(member) || metadata[member].is_null()) return std::nullopt;
  if (!metadata[member].is_string())
    return std::unexpected(BadRequest(fmt::format("metadata.{} must be a string", member)));
  if (metadata[member].get_ref<const std::string&>().empty()) return std::nullopt;
  return metadata[member].get<std::string>();
}

// Checks the envelope of the body but not its spec. kind, apiVersion and namespace may each be
// left out and are compared only when present; a missing namespace means the one in the path.
std::expected<Json, ApiError> Decode(const httplib::Request& req, const std::string& ns) {
  std::string content_type = req.get_header_value("Content-Type");
  // Matching the start lets "application/json; charset=utf-8" through, and a request without the
  // header is taken as JSON.
  if (!content_type.empty() && !content_type.starts_with("application/json")) {
    return std::unexpected(UnsupportedMediaType(content_type));
  }
  auto decoded = text::DecodeOrderedJson(req.body);
  if (!decoded || !decoded->is_object()) {
    return std::unexpected(BadRequest("couldn't get version/kind; json parse error: the body is not a JSON object"));
  }
  Json& body = *decoded;
  if (body.contains("kind") && body["kind"] != kKind) {
    return std::unexpected(
        BadRequest(fmt::format("the kind in the data ({}) does not match {}", body["kind"].dump(), kKind)));
  }
  if (body.contains("apiVersion") && body["apiVersion"] != kGroupVersion) {
    return std::unexpected(
        BadRequest(fmt::format("the API version in the data ({}) does not match the expected API version ({})",
                               body["apiVersion"].dump(), kGroupVersion)));
  }
  if (body.contains("metadata") && !body["metadata"].is_object()) {
    return std::unexpected(BadRequest("metadata must be an object"));
  }
  auto object_ns = MetadataString(body, "namespace");
  if (!object_ns) return std::unexpected(object_ns.error());
  if (*object_ns && **object_ns != ns) {
    return std::unexpected(
        BadRequest("the namespace of the provided object does not match the namespace sent on the request"));
  }
  // body is a reference into decoded, so without the explicit move the whole object would be
  // copied.
  return std::move(body);
}

// The object as stored: the members the resource declares, in their order, and server fields.
errors::Result<Json> StoredObject(const Json& body, const std::string& ns, const std::string& name,
                                  const std::optional<std::string>& generate_name) {
  // Relies on Create having run SpecCauses and turned absent metadata into an object, because the
  // members are indexed below without a check for spec.
  auto uid = NewUid();
  if (!uid) return errors::Fail(uid.error());
  auto now = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
  Json metadata = {{"name", name}};
  if (generate_name) metadata["generateName"] = *generate_name;
  metadata["namespace"] = ns;
  metadata["uid"] = *uid;
  // Holds the member's place in the order; the store fills in the number when it accepts the
  // object.
  metadata["resourceVersion"] = "";
  metadata["creationTimestamp"] = text::FormatRFC3339UTC(now);
  for (const char* member : {"labels", "annotations"}) {
    if (body["metadata"].contains(member) && body["metadata"][member].is_object())
      metadata[member] = body["metadata"][member];
  }
  // Only the two declared spec members are copied, which is how unknown fields get dropped. A
  // status sent by the client is ignored too: each request starts with an empty one.
  return Json{{"kind", kKind},
              {"apiVersion", kGroupVersion},
              {"metadata", metadata},
              {"spec", {{"name", body["spec"]["name"]}, {"publicKey", body["spec"]["publicKey"]}}},
              {"status", Json::object()}};
}

void Create(ClusterState& state, const httplib::Request& req, httplib::Response& res) {
  std::string ns = req.matches[1];
  // Decoding comes first because the machine name selects the faults, but its error is held back
  // until the injected error and the namespace check have had their turn. With a broken body the
  // machine name stays empty.
  auto body = Decode(req, ns);
  std::string machine;
  // Indexing a mutable body adds a null spec when there is none. SpecCauses still reports it as
  // required, since null is not an object.
  if (body && (*body)["spec"].is_object() && (*body)["spec"]["name"].is_string()) machine = (*body)["spec"]["name"];
  Faults faults = state.machines.FaultsFor(state.global_faults, ns, machine);
  if (int code = faults.StatusFor(Route::kRequestPost))
    return WriteInjectedError(res, faults, InjectedFault(code, "create", kRequests, "", ns));
  if (!state.MayUse(ns)) return WriteError(res, Forbidden("create", kRequests, "", ns));
  if (!body) return WriteError(res, body.error());
  if (faults.Has(FaultMode::kFeatureDisabled)) {
    return WriteError(res,
                      {403, "Forbidden",
                       "admission webhook \"validate.virtualmachinewebconsolerequest.vm.orx.dev\" denied the request: "
                       "web console feature not enabled",
                       Json()});
  }
  // With any other mode, or none, unknown fields cause no answer at all and simply do not reach
  // the stored object.
  if (auto unknown = UnknownFields(*body); !unknown.empty()) {
    // As the real server: "Strict" refuses unknown fields, "Warn" answers with warnings.
    std::string mode = req.get_param_value("fieldValidation");
    if (mode == "Strict") {
      std::string list;
      for (const auto& f : unknown) list += fmt::format("{}unknown field \"{}\"", list.empty() ? "" : ", ", f);
      return WriteError(res, BadRequest("strict decoding error: " + list));
    }
    if (mode == "Warn") {
      // httplib's set_header adds a header and does not replace one, so each unknown field gets
      // its own Warning.
      for (const auto& f : unknown) res.set_header("Warning", fmt::format("299 - \"unknown field \\\"{}\\\"\"", f));
    }
  }
  // Null here means the body had no metadata, as Decode refuses an explicit null and the indexing
  // has just added one. An empty object lets the lookups below run and ends in the "name or
  // generateName" cause.
  if ((*body)["metadata"].is_null()) (*body)["metadata"] = Json::object();
  auto name_member = MetadataString(*body, "name");
  if (!name_member) return WriteError(res, name_member.error());
  auto generate_member = MetadataString(*body, "generateName");
  if (!generate_member) return WriteError(res, generate_member.error());
  const std::optional<std::string>& name = *name_member;
  const std::optional<std::string>& generate_name = *generate_member;
  auto causes = SpecCauses(*body);
  // Inserted at the front so that metadata is reported before spec. This case and the next exclude
  // each other, so at most one metadata.name cause is added.
  if (!name && !generate_name)
    causes.emplace(causes.begin(), "metadata.name", "Required value: name or generateName is required");
  if (name && !net::IsDns1123Subdomain(*name)) {
    causes.emplace(
        causes.begin(), "metadata.name",
        fmt::format("Invalid value: {}: a lowercase RFC 1123 subdomain must consist of lower case alphanumeric "
                    "characters, '-' or '.', and must start and end with an alphanumeric character",
                    text::Quote(*name)));
  }
  if (!causes.empty()) return WriteError(res, Invalid(kKind, name.value_or(""), causes));

  // Only a generated name can go round again; a fixed one returns on the first pass, whether it is
  // stored or refused.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string chosen;
    // A name set by a fault wins over both the client's name and its prefix.
    if (faults.request_name) {
      chosen = *faults.request_name;
    } else if (name) {
      chosen = *name;
    } else {
      // 27 characters in five places give 14,348,907 suffixes, so eight draws rarely all collide.
      auto suffix = crypto::RandomString(5, kSuffixAlphabet);
      if (!suffix) return WriteError(res, InternalError(suffix.error().message()));
      chosen = generate_name->substr(0, kMaxPrefix) + *suffix;
      // The finished name is checked, not the prefix: "web-1-" would be invalid alone but
      // "web-1-bcdfg" is fine. A failure returns at once instead of drawing again.
      if (!net::IsDns1123Subdomain(chosen)) {
        return WriteError(
            res, Invalid(kKind, "",
                         {{"metadata.generateName", fmt::format("Invalid value: {}: a generated name would not be a "
                                                                "lowercase RFC 1123 subdomain",
                                                                text::Quote(*generate_name))}}));
      }
    }
    // Built afresh on each attempt, because the name differs and the previous object was moved
    // into the store.
    auto object = StoredObject(*body, ns, chosen, generate_name);
    if (!object) return WriteError(res, InternalError(object.error().message()));
    auto created = state.store.Create(std::move(*object));
    if (!created) {
      // Trying the same fixed name again would only collide again, so the conflict goes to the
      // client.
      if (name || faults.request_name) return WriteError(res, created.error());
      continue;  // a generated name that is taken: draw another
    }
    // Queued only after the store holds the object, so the controller can find it. It may finish
    // before the client has read the 201, whose body is the copy taken at creation, with its
    // status still empty.
    state.controller->Enqueue(ns, chosen, (*created)["spec"]["name"].get<std::string>());
    return WriteJson(res, 201, *created);
  }
  WriteError(res, InternalError("could not generate a unique name"));
}

void ListOrWatch(ClusterState& state, const httplib::Request& req, httplib::Response& res) {
  std::string ns = req.matches[1];
  auto filter = ParseWatchFilter(req, ns);
  if (!filter) return WriteError(res, filter.error());
  std::string watch = req.get_param_value("watch");
  if (watch == "true" || watch == "1") return StartWatch(state, req, res, *filter);
  if (!state.MayUse(ns)) return WriteError(res, Forbidden("list", kRequests, "", ns));
  // Items and version are read under one lock in the store, so a watch started from this version
  // continues exactly where the list ends.
  auto [items, version] = state.store.List(*filter);
  Json list = Json::array();
  for (auto& item : items) list.push_back(std::move(item));
  WriteJson(res, 200,
            {{"kind", "VirtualMachineWebConsoleRequestList"},
             {"apiVersion", kGroupVersion},
             {"metadata", {{"resourceVersion", std::to_string(version)}}},
             {"items", list}});
}

}  // namespace

// The handlers keep a reference to state, so it must outlive the server.
void AddRequestRoutes(httplib::Server& server, ClusterState& state) {
  // The first group is the namespace and, on item paths, the second is the name; the handlers read
  // them as matches[1] and matches[2]. "[^/]+" cannot cross a slash, which keeps the two patterns
  // apart.
  const std::string collection = fmt::format("/apis/{}/namespaces/([^/]+)/{}", kGroupVersion, kRequests);
  const std::string item = collection + "/([^/]+)";
  auto not_allowed = [](const httplib::Request&, httplib::Response& res) { WriteError(res, MethodNotAllowed()); };

  server.Post(collection, [&state](const httplib::Request& req, httplib::Response& res) { Create(state, req, res); });
  server.Get(collection,
             [&state](const httplib::Request& req, httplib::Response& res) { ListOrWatch(state, req, res); });
  server.Get(item, [&state](const httplib::Request& req, httplib::Response& res) {
    std::string ns = req.matches[1], name = req.matches[2];
    if (!state.MayUse(ns)) return WriteError(res, Forbidden("get", kRequests, name, ns));
    auto object = state.store.Get(ns, name);
    if (!object) return WriteError(res, NotFound(kRequests, name));
    WriteJson(res, 200, *object);
  });
  server.Delete(item, [&state](const httplib::Request& req, httplib::Response& res) {
    std::string ns = req.matches[1], name = req.matches[2];
    if (!state.MayUse(ns)) return WriteError(res, Forbidden("delete", kRequests, name, ns));
    auto object = state.store.Delete(ns, name);
    if (!object) return WriteError(res, NotFound(kRequests, name));
    WriteJson(res, 200, *object);
  });
  // The list across all namespaces is refused whatever the caller may use, so clients have to name
  // a namespace.
  server.Get(fmt::format("/apis/{}/{}", kGroupVersion, kRequests), [](const httplib::Request&, httplib::Response& res) {
    WriteError(res, Forbidden("list", kRequests, "", ""));
  });
  // Without these routes httplib would answer 404 for a path that does exist.
  for (const std::string& path : {collection, item}) {
    server.Put(path, not_allowed);
    server.Patch(path, not_allowed);
  }
  server.Delete(collection, not_allowed);
  server.Post(item, not_allowed);
}

}  // namespace orx::devcluster
