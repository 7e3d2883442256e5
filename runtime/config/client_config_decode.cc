#include "runtime/config/client_config_decode.h"

#include <fmt/format.h>

#include <functional>
#include <unordered_set>

#include "platform/crypto/base64.h"
#include "platform/text/quote.h"
#include "platform/text/time.h"
#include "platform/yaml/scalar.h"
#include "platform/yaml/timestamp.h"

namespace orx::config {

namespace {

using errors::Status;
using Kind = yaml::Node::Kind;
using yaml::KindName;
using yaml::PositionPrefix;
using namespace types;

// Messages never quote a value: the file holds tokens and keys.
std::unexpected<errors::Error> fail(const yaml::Node& node, const std::string& path, std::string_view what) {
  return errors::Fail(fmt::format("{}{}{}{}", PositionPrefix(node), path, path.empty() ? "" : ": ", what));
}

std::unexpected<errors::Error> wrongKind(const yaml::Node& node, const std::string& path, std::string_view expected) {
  return fail(node, path, fmt::format("expected {}, found {}", expected, KindName(node.kind)));
}

std::string member(const std::string& path, std::string_view key) {
  return path.empty() ? std::string(key) : fmt::format("{}.{}", path, key);
}

std::string item(const std::string& path, std::size_t index) { return fmt::format("{}[{}]", path, index); }

// Every mapping of the document, ignored parts included, must name each key once. Nodes shared
// through aliases are checked once.
Status checkRepeatedKeys(const yaml::Node& node, std::unordered_set<const yaml::Node*>& seen) {
  if (node.kind == Kind::kScalar || node.kind == Kind::kNull || !seen.insert(&node).second) return {};
  if (node.kind == Kind::kMapping) {
    std::map<std::string, const yaml::Node*> keys;
    // Keys that merge keys brought in may repeat the mapping's own: those give way.
    for (std::size_t i = 0; i + 1 < node.own_children; i += 2) {
      const yaml::Node& key = *node.children[i];
      if (key.kind != Kind::kScalar && key.kind != Kind::kNull) continue;
      auto [it, fresh] = keys.emplace(key.value, &key);
      if (!fresh) {
        return errors::Fail(fmt::format("{}mapping key {} already defined at line {}", PositionPrefix(key),
                                        text::Quote(key.value), it->second->line));
      }
    }
  }
  for (const auto& child : node.children) {
    if (auto ok = checkRepeatedKeys(*child, seen); !ok) return ok;
  }
  return {};
}

using Field = std::function<Status(const yaml::Node& value, const std::string& path)>;
using Fields = std::initializer_list<std::pair<std::string_view, Field>>;

// A record: a mapping whose declared keys go to their fields; null leaves the record empty.
Status decodeRecord(const yaml::Node& node, const std::string& path, Fields fields) {
  if (node.kind == Kind::kNull) return {};
  if (node.kind != Kind::kMapping) return wrongKind(node, path, "a mapping");
  for (std::size_t i = 0; i + 1 < node.children.size(); i += 2) {
    const yaml::Node& key = *node.children[i];
    if (key.kind != Kind::kScalar) continue;  // cannot name a declared member
    for (const auto& [name, decode] : fields) {
      if (key.value != name) continue;
      if (auto ok = decode(*node.children[i + 1], member(path, name)); !ok) return ok;
      break;
    }
  }
  return {};
}

Status decodeText(const yaml::Node& node, const std::string& path, std::string* out) {
  if (node.kind == Kind::kMapping || node.kind == Kind::kSequence) return wrongKind(node, path, "a text");
  *out = node.kind == Kind::kNull ? "" : node.value;
  return {};
}

Field text(std::string* out) {
  return [out](const yaml::Node& n, const std::string& p) { return decodeText(n, p, out); };
}

// Text as it stands, or Base64 when tagged !!binary.
Field bytes(std::string* out) {
  return [out](const yaml::Node& n, const std::string& p) -> Status {
    if (auto ok = decodeText(n, p, out); !ok) return ok;
    if (n.tag != "tag:yaml.org,2002:binary") return {};
    // Block scalars wrap the text over lines.
    std::erase_if(*out, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    auto decoded = crypto::Base64Decode(*out);
    if (!decoded) return fail(n, p, decoded.error().message());
    *out = std::move(*decoded);
    return {};
  };
}

Field timestamp(std::optional<text::TimePoint>* out) {
  return [out](const yaml::Node& n, const std::string& p) -> Status {
    std::string s;
    if (auto ok = decodeText(n, p, &s); !ok) return ok;
    if (n.kind == Kind::kNull) {
      out->reset();
      return {};
    }
    // Every form a YAML timestamp may take, as the usual Go decoders accept them.
    auto t = yaml::ParseTimestamp(s);
    if (!t) return fail(n, p, "expected a time such as 2006-01-02T15:04:05Z");
    *out = *t;
    return {};
  };
}

// A list; null items are skipped when skip_null is set, else decoded like any other.
template <class T>
Field list(std::vector<T>* out, std::function<Status(const yaml::Node&, const std::string&, T*)> decodeItem,
           bool skip_null) {
  return [=](const yaml::Node& n, const std::string& p) -> Status {
    out->clear();
    if (n.kind == Kind::kNull) return {};
    if (n.kind != Kind::kSequence) return wrongKind(n, p, "a sequence");
    for (std::size_t i = 0; i < n.children.size(); ++i) {
      const yaml::Node& child = *n.children[i];
      if (skip_null && child.kind == Kind::kNull) continue;
      T value{};
      if (auto ok = decodeItem(child, item(p, i), &value); !ok) return ok;
      out->push_back(std::move(value));
    }
    return {};
  };
}

Field textList(std::vector<std::string>* out) { return list<std::string>(out, decodeText, false); }

template <class V>
Status decodeMap(const yaml::Node& n, const std::string& p, std::map<std::string, V>* out,
                 const std::function<Status(const yaml::Node&, const std::string&, V*)>& decodeValue) {
  out->clear();
  if (n.kind == Kind::kNull) return {};
  if (n.kind != Kind::kMapping) return wrongKind(n, p, "a mapping");
  for (std::size_t i = 0; i + 1 < n.children.size(); i += 2) {
    std::string key;
    if (auto ok = decodeText(*n.children[i], p, &key); !ok) return wrongKind(*n.children[i], p, "a text key");
    V value{};
    if (auto ok = decodeValue(*n.children[i + 1], member(p, key), &value); !ok) return ok;
    (*out)[key] = std::move(value);
  }
  return {};
}

template <class V>
Field map(std::map<std::string, V>* out, std::function<Status(const yaml::Node&, const std::string&, V*)> decodeValue) {
  return [=](const yaml::Node& n, const std::string& p) { return decodeMap(n, p, out, decodeValue); };
}

template <class V>
Field optionalMap(std::optional<std::map<std::string, V>>* out,
                  std::function<Status(const yaml::Node&, const std::string&, V*)> decodeValue) {
  return [=](const yaml::Node& n, const std::string& p) -> Status {
    out->reset();
    if (n.kind == Kind::kNull) return {};
    std::map<std::string, V> values;
    if (auto ok = decodeMap(n, p, &values, decodeValue); !ok) return ok;
    *out = std::move(values);
    return {};
  };
}

// A record held optionally: null or absent leaves it unset.
template <class T>
Field optional(std::optional<T>* out, Status (*decode)(const yaml::Node&, const std::string&, T*)) {
  return [=](const yaml::Node& n, const std::string& p) -> Status {
    out->reset();
    if (n.kind == Kind::kNull) return {};
    T value{};
    if (auto ok = decode(n, p, &value); !ok) return ok;
    *out = std::move(value);
    return {};
  };
}

// Any YAML value, typed as its scalars resolve.
Status decodeAny(const yaml::Node& n, const std::string& p, nlohmann::json* out) {
  switch (n.kind) {
    case Kind::kNull:
    case Kind::kScalar: {
      auto v = yaml::ResolveScalar(n);
      if (!v) return fail(n, p, v.error().message());
      *out = std::move(*v);
      return {};
    }
    case Kind::kSequence: {
      *out = nlohmann::json::array();
      for (std::size_t i = 0; i < n.children.size(); ++i) {
        nlohmann::json v;
        if (auto ok = decodeAny(*n.children[i], item(p, i), &v); !ok) return ok;
        out->push_back(std::move(v));
      }
      return {};
    }
    case Kind::kMapping: {
      std::map<std::string, nlohmann::json> values;
      if (auto ok = decodeMap<nlohmann::json>(n, p, &values, decodeAny); !ok) return ok;
      *out = nlohmann::json::object();
      for (auto& [k, v] : values) (*out)[k] = std::move(v);
      return {};
    }
  }
  return {};
}

Status decodeAuth(const yaml::Node& n, const std::string& p, GlobalServerAuth* out) {
  return decodeRecord(n, p,
                      {{"issuer", text(&out->issuer)},
                       {"userName", text(&out->user_name)},
                       {"permissions", textList(&out->permissions)},
                       {"accessToken", text(&out->access_token)},
                       {"IDToken", text(&out->id_token)},
                       {"refresh_token", text(&out->refresh_token)},
                       {"expiration", timestamp(&out->expiration)},
                       {"type", text(&out->type)}});
}

Status decodeGlobalServer(const yaml::Node& n, const std::string& p, GlobalServer* out) {
  return decodeRecord(n, p, {{"endpoint", text(&out->endpoint)}, {"auth", optional(&out->auth, decodeAuth)}});
}

Status decodeClusterServer(const yaml::Node& n, const std::string& p, ClusterServer* out) {
  return decodeRecord(
      n, p, {{"endpoint", text(&out->endpoint)}, {"path", text(&out->path)}, {"context", text(&out->context)}});
}

Status decodeContext(const yaml::Node& n, const std::string& p, ContextPtr* out) {
  auto ctx = std::make_shared<Context>();
  auto ok = decodeRecord(n, p,
                         {{"name", text(&ctx->name)},
                          {"contextType", text(&ctx->context_type)},
                          {"globalOpts", optional(&ctx->global_opts, decodeGlobalServer)},
                          {"clusterOpts", optional(&ctx->cluster_opts, decodeClusterServer)},
                          {"additionalMetadata", map<nlohmann::json>(&ctx->additional_metadata, decodeAny)}});
  if (!ok) return ok;
  *out = std::move(ctx);
  return {};
}

Status decodeFeatureMap(const yaml::Node& n, const std::string& p, FeatureMap* out) {
  return decodeMap<std::string>(n, p, out, decodeText);
}

Status decodeClientOptions(const yaml::Node& n, const std::string& p, ClientOptions* out) {
  return decodeRecord(n, p,
                      {{"features", optionalMap<FeatureMap>(&out->features, decodeFeatureMap)},
                       {"env", optionalMap<std::string>(&out->env, decodeText)}});
}

Status decodeOCI(const yaml::Node& n, const std::string& p, OCIDiscovery* out) {
  return decodeRecord(n, p, {{"name", text(&out->name)}, {"image", text(&out->image)}});
}

Status decodeREST(const yaml::Node& n, const std::string& p, GenericRESTDiscovery* out) {
  return decodeRecord(
      n, p, {{"name", text(&out->name)}, {"endpoint", text(&out->endpoint)}, {"basePath", text(&out->base_path)}});
}

Status decodeK8s(const yaml::Node& n, const std::string& p, KubernetesDiscovery* out) {
  return decodeRecord(n, p,
                      {{"name", text(&out->name)},
                       {"path", text(&out->path)},
                       {"context", text(&out->context)},
                       {"kubeConfigBytes", bytes(&out->kube_config_bytes)},
                       {"version", text(&out->version)}});
}

Status decodeLocal(const yaml::Node& n, const std::string& p, LocalDiscovery* out) {
  return decodeRecord(n, p, {{"name", text(&out->name)}, {"path", text(&out->path)}});
}

Status decodeDiscovery(const yaml::Node& n, const std::string& p, PluginDiscovery* out) {
  return decodeRecord(n, p,
                      {{"oci", optional(&out->oci, decodeOCI)},
                       {"rest", optional(&out->rest, decodeREST)},
                       {"k8s", optional(&out->k8s, decodeK8s)},
                       {"local", optional(&out->local, decodeLocal)}});
}

Status decodeTelemetry(const yaml::Node& n, const std::string& p, TelemetryOptions* out) {
  return decodeRecord(n, p, {{"source", text(&out->source)}});
}

Status decodeCli(const yaml::Node& n, const std::string& p, CoreCliOptions* out) {
  return decodeRecord(n, p,
                      {{"zaltOptIn", text(&out->zalt_opt_in)},
                       {"cliId", text(&out->cli_id)},
                       {"discoverySources", list<PluginDiscovery>(&out->discovery_sources, decodeDiscovery, true)},
                       {"telemetry", optional(&out->telemetry, decodeTelemetry)}});
}

Status decodeCert(const yaml::Node& n, const std::string& p, Cert* out) {
  return decodeRecord(n, p,
                      {{"host", text(&out->host)},
                       {"caCertData", text(&out->ca_cert_data)},
                       {"insecure", text(&out->insecure)},
                       {"skipCertVerify", text(&out->skip_cert_verify)}});
}

}  // namespace

errors::Result<ClientConfig> DecodeClientConfig(const yaml::Document& document) {
  ClientConfig config;
  if (!document.root) return config;
  const yaml::Node& root = *document.root;
  std::unordered_set<const yaml::Node*> seen;
  if (auto ok = checkRepeatedKeys(root, seen); !ok) return errors::Fail(ok.error());
  if (root.kind == Kind::kSequence) return fail(root, "", "the document's root is a sequence; expected a mapping");
  auto ok = decodeRecord(root, "",
                         {{"contexts", list<ContextPtr>(&config.contexts, decodeContext, true)},
                          {"currentContext", map<std::string>(&config.current_context, decodeText)},
                          {"clientOptions", optional(&config.client_options, decodeClientOptions)},
                          {"cli", optional(&config.cli, decodeCli)},
                          {"certs", list<Cert>(&config.certs, decodeCert, true)}});
  if (!ok) return errors::Fail(ok.error());
  return config;
}

}  // namespace orx::config
