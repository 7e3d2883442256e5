/*
 * Decodes the YAML text of a kubeconfig into a Config. ParseKubeconfig gets a bounded tree without
 * repeated keys from ParseTree, checks kind and apiVersion, then has ReadNamed walk the clusters,
 * users and contexts and hand each body to its own read function. Those functions return nothing:
 * a fault is kept in the MappingReader's status, so the status of a separately built reader must
 * be adopted by its parent, and the root status must be tested before the Config is returned.
 */
#include "platform/kube/loading/kubeconfig_parse.h"

#include <fmt/format.h>

#include "platform/crypto/base64.h"
#include "platform/text/quote.h"
#include "platform/yaml/json.h"
#include "platform/yaml/mapping_reader.h"
#include "platform/yaml/parse.h"
#include "platform/yaml/repeated_key.h"

namespace orx::kube::loading {

namespace {

using errors::Fail;
using yaml::MappingReader;
using yaml::Node;
using Kind = yaml::Node::Kind;

// Kubeconfigs are read up to 16 MiB; aliases let a small document name the same subtree many
// times, so the expanded size is bounded too.
constexpr yaml::Limits kLimits{.max_bytes = 16u << 20, .max_depth = 200, .max_nodes = 200'000};

std::string Where(const Node& node) {
  std::string position = yaml::Position(node);
  return position.empty() ? "(unknown position)" : position;
}

// Gives messages such as "clusters must be a list, not a mapping" behind the position. Only the
// path and the kinds go in, not the value, which may be a secret.
std::string WrongKind(const Node& value, const std::string& path, std::string_view wanted, std::string_view found) {
  return fmt::format("{}: {} must be {}, not {}", Where(value), path, wanted, found);
}

// Keys match without regard to case, as the standard client matches them; the first fault read
// is the one reported.
constexpr yaml::ReadRules kRules{.words = yaml::KindWords::kPlain, .fold_case = true, .wrong_kind = WrongKind};

// The first document of the text, checked for repeated keys in every mapping. An empty text is a
// null node.
errors::Result<yaml::NodePtr> ParseTree(std::string_view text) {
  auto document = yaml::Parse(text, kLimits);
  if (!document) return Fail("yaml: " + document.error().message());
  // A text with no document has no root. Handing back a default node spares callers a null pointer
  // check.
  if (!document->root) return std::make_shared<const Node>();
  // Folding case here must agree with kRules: lookups ignore case, so "server" and "Server" in one
  // mapping would name the same member and leave its value unclear.
  if (auto repeated = yaml::FindRepeatedKey(*document->root, /*fold_case=*/true)) {
    return Fail(fmt::format("{}: key {} is repeated", Where(*repeated->key), text::Quote(repeated->key->value)));
  }
  return yaml::NodePtr(document->root);
}

// Only the listed spellings count. Mixed case such as "yEs" gives nothing, which ReadBool reports
// as a fault.
std::optional<bool> ParseBool(std::string_view s) {
  // The words YAML 1.1 reads as booleans, as the standard client's decoder takes them.
  for (std::string_view t : {"y", "Y", "yes", "Yes", "YES", "true", "True", "TRUE", "on", "On", "ON"}) {
    if (s == t) return true;
  }
  for (std::string_view f : {"n", "N", "no", "No", "NO", "false", "False", "FALSE", "off", "Off", "OFF"}) {
    if (s == f) return false;
  }
  return std::nullopt;
}

void ReadBool(MappingReader& r, std::string_view key, bool* out) {
  const Node* value = r.Find(key);
  // An absent key leaves *out as it was, so the default set in the struct stands.
  if (value == nullptr) return;
  std::optional<bool> b;
  // The tag "!" marks a quoted scalar, which is text: plain true is read as a boolean, while
  // "true" in quotes is refused.
  if (value->kind == Kind::kScalar && value->tag != "!") b = ParseBool(value->value);
  if (!b) return r.WrongKind(*value, r.Path(key), "true or false");
  *out = *b;
}

// Base64 text; the message names the member but not the place, as the decoder's own words do.
void ReadData(MappingReader& r, std::string_view key, std::string* out) {
  std::string encoded;
  r.Text(key, &encoded);
  const Node* value = r.Find(key);
  // Text has already recorded a fault for a value of the wrong kind, so this only stops before
  // decoding. An absent member leaves *out alone.
  if (value == nullptr || value->kind != Kind::kScalar) return;
  // Line breaks may wrap the text, as the standard client's decoder accepts.
  std::erase_if(encoded, [](char c) { return c == '\n' || c == '\r'; });
  // Wrapped text such as "aGVs", a line break and "bG8=" has by now become "aGVsbG8=", which
  // decodes to "hello".
  auto decoded = crypto::Base64Decode(encoded);
  if (!decoded) return r.Fail(fmt::format("{}: {}", r.Path(key), decoded.error().message()));
  *out = std::move(*decoded);
}

// Repeated names are no fault here, unlike in ReadNamed: the later value replaces the earlier one.
void ReadExtensions(MappingReader& r, std::map<std::string, nlohmann::json>* out) {
  r.Records("extensions", [out](MappingReader& item) {
    std::string name;
    item.Text("name", &name);
    const Node* value = item.Find("extension");
    // An item without an "extension" member is kept, with JSON null as its value.
    auto json = value ? yaml::ToJson(*value) : errors::Result<nlohmann::json>(nlohmann::json(nullptr));
    if (!json) return item.Fail(fmt::format("{}: {}", item.Path("extension"), json.error().message()));
    (*out)[name] = std::move(*json);
  });
}

void ReadCluster(MappingReader& r, Cluster* c) {
  r.Text("server", &c->server);
  r.Text("tls-server-name", &c->tls_server_name);
  ReadBool(r, "insecure-skip-tls-verify", &c->insecure_skip_tls_verify);
  r.Text("certificate-authority", &c->certificate_authority);
  ReadData(r, "certificate-authority-data", &c->certificate_authority_data);
  r.Text("proxy-url", &c->proxy_url);
  ReadBool(r, "disable-compression", &c->disable_compression);
  ReadExtensions(r, &c->extensions);
}

// The default at the end depends on both apiVersion and interactiveMode, so it must stay after
// they are read. A mode that was given is kept, and one missing under any other apiVersion stays
// empty.
void ReadExec(MappingReader& r, ExecConfig* e) {
  r.Text("command", &e->command);
  r.TextList("args", &e->args);
  r.Text("apiVersion", &e->api_version);
  r.Text("installHint", &e->install_hint);
  ReadBool(r, "provideClusterInfo", &e->provide_cluster_info);
  r.Text("interactiveMode", &e->interactive_mode);
  r.Records("env", [e](MappingReader& item) {
    ExecEnvVar var;
    item.Text("name", &var.name);
    item.Text("value", &var.value);
    e->env.push_back(std::move(var));
  });
  // Older plugin versions may leave the mode out; the standard client assumes IfAvailable for them.
  if (e->interactive_mode.empty() && (e->api_version == "client.authentication.k8s.io/v1beta1" ||
                                      e->api_version == "client.authentication.k8s.io/v1alpha1")) {
    e->interactive_mode = kExecInteractiveIfAvailable;
  }
}

// Each key of as-user-extra holds a list of texts.
void ReadUserExtra(MappingReader& r, std::map<std::string, std::vector<std::string>>* out) {
  r.Record("as-user-extra", [out](MappingReader& extra) {
    const auto& children = extra.node().children;
    // Children alternate between key and value. For {scopes: [a, b]} index 0 is "scopes" and index
    // 1 its list, so i moves by two, and i + 1 must be in range. The status test ends the walk at
    // the first fault.
    for (std::size_t i = 0; i + 1 < children.size() && extra.status(); i += 2) {
      const Node& k = *children[i];
      if (k.kind != Kind::kScalar) return extra.Fail(fmt::format("{}: {} keys must be texts", Where(k), extra.path()));
      // The list is looked up by the key's own text, which also names the map entry, so the key
      // keeps the case the user wrote.
      extra.TextList(k.value, &(*out)[k.value]);
    }
  });
}

void ReadAuthInfo(MappingReader& r, AuthInfo* u) {
  r.Text("client-certificate", &u->client_certificate);
  ReadData(r, "client-certificate-data", &u->client_certificate_data);
  r.Text("client-key", &u->client_key);
  ReadData(r, "client-key-data", &u->client_key_data);
  r.Text("token", &u->token);
  r.Text("tokenFile", &u->token_file);
  r.Text("as", &u->impersonate);
  r.Text("as-uid", &u->impersonate_uid);
  r.TextList("as-groups", &u->impersonate_groups);
  r.Text("username", &u->username);
  r.Text("password", &u->password);
  ReadUserExtra(r, &u->impersonate_user_extra);
  // The optional is set inside the callback, so it tells a user with this section from one without
  // it, even when the section's members are empty.
  r.Record("auth-provider", [u](MappingReader& provider) {
    AuthProviderConfig p;
    provider.Text("name", &p.name);
    u->auth_provider = std::move(p);
  });
  r.Record("exec", [u](MappingReader& exec) {
    ExecConfig e;
    ReadExec(exec, &e);
    u->exec = std::move(e);
  });
}

void ReadContext(MappingReader& r, Context* c) {
  r.Text("cluster", &c->cluster);
  r.Text("user", &c->user);
  r.Text("namespace", &c->namespace_);
}

// One of the three named lists: each item is {name: ..., <body>: {...}}; names are unique.
template <class T, class Read>
void ReadNamed(MappingReader& root, std::string_view list_key, std::string_view body_key, const std::string& origin,
               std::map<std::string, T>* out, Read read) {
  root.Records(list_key, [&](MappingReader& item) {
    std::string name;
    item.Text("name", &name);
    const Node* body = item.Mapping(body_key);
    // A bad name or body ends the item here, before the name is compared or stored.
    if (!item.status()) return;
    if (out->contains(name)) {
      return item.Fail(fmt::format("{}: duplicate name {} in {}", Where(item.node()), text::Quote(name), list_key));
    }
    T value{};
    value.location_of_origin = origin;
    // An entry without a body is still added, holding defaults and its origin, so a context can be
    // listed by name alone.
    if (body != nullptr) {
      // The path goes along so that nested faults read in full, as "clusters[0].cluster.server".
      // This reader has a status of its own, and without Adopt a fault inside the body would be
      // lost.
      MappingReader body_reader(*body, item.Path(body_key), kRules);
      read(body_reader, &value);
      if (!item.Adopt(body_reader.status())) return;
    }
    out->emplace(std::move(name), std::move(value));
  });
}

}  // namespace

errors::Result<Config> ParseKubeconfig(std::string_view text, const std::string& origin) {
  auto root = ParseTree(text);
  if (!root) return Fail(root.error());
  Config config;
  // Covers an empty text as well as an explicit null, and must come before the mapping test, which
  // would refuse both.
  if ((*root)->kind == Kind::kNull) return config;
  if ((*root)->kind != Kind::kMapping) {
    return Fail(
        fmt::format("the document must be a mapping, not {}", yaml::KindName((*root)->kind, yaml::KindWords::kPlain)));
  }
  MappingReader r(**root, "", kRules);
  std::string kind, api_version;
  r.Text("kind", &kind);
  r.Text("apiVersion", &api_version);
  // Tested before the values are compared, so that a kind of the wrong form is reported as such.
  // Both members may be left out.
  if (!r.status()) return Fail(r.status().error());
  if (!kind.empty() && kind != "Config")
    return Fail(fmt::format("kind {} is not a kubeconfig (want \"Config\")", text::Quote(kind)));
  if (!api_version.empty() && api_version != "v1") {
    return Fail(fmt::format("apiVersion {} is not supported (want \"v1\")", text::Quote(api_version)));
  }
  r.Text("current-context", &config.current_context);
  ReadNamed<Cluster>(r, "clusters", "cluster", origin, &config.clusters, ReadCluster);
  ReadNamed<AuthInfo>(r, "users", "user", origin, &config.users, ReadAuthInfo);
  ReadNamed<Context>(r, "contexts", "context", origin, &config.contexts, ReadContext);
  // Faults from current-context and the three lists surface only here. Returning config without
  // this test would pass off a partly read file as a good one.
  if (!r.status()) return Fail(r.status().error());
  return config;
}

}  // namespace orx::kube::loading
