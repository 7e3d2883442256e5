#include "runtime/config/client_config_decode.h"

#include <fmt/format.h>

#include "platform/crypto/base64.h"
#include "platform/text/quote.h"
#include "platform/text/time.h"
#include "platform/yaml/mapping_reader.h"
#include "platform/yaml/repeated_key.h"
#include "platform/yaml/scalar.h"
#include "platform/yaml/timestamp.h"

namespace orx::config {

namespace {

using errors::Status;
using yaml::MappingReader;
using yaml::Node;
using Kind = yaml::Node::Kind;
using namespace types;

// Messages never quote a value: the file holds tokens and keys.
std::string Message(const Node& node, const std::string& path, std::string_view what) {
  return fmt::format("{}{}{}{}", yaml::PositionPrefix(node), path, path.empty() ? "" : ": ", what);
}

std::string WrongKind(const Node& value, const std::string& path, std::string_view wanted, std::string_view found) {
  return Message(value, path, fmt::format("expected {}, found {}", wanted, found));
}

// Keys match exactly; of several faults the one earliest in the document is reported, and null
// items of a list of records are skipped.
constexpr yaml::ReadRules kRules{.first_in_document = true, .skip_null_records = true, .wrong_kind = WrongKind};

Status WrongKindStatus(const Node& value, const std::string& path, std::string_view wanted) {
  return errors::Fail(WrongKind(value, path, wanted, yaml::KindName(value.kind)));
}

Status DecodeText(const Node& node, const std::string& path, std::string* out) {
  if (node.kind == Kind::kMapping || node.kind == Kind::kSequence) return WrongKindStatus(node, path, "a text");
  *out = node.kind == Kind::kNull ? "" : node.value;
  return {};
}

// A mapping of texts to values, each decoded by decode_value.
template <class V, class Decode>
Status DecodeMap(const Node& node, const std::string& path, std::map<std::string, V>* out, Decode decode_value) {
  if (node.kind == Kind::kNull) return {};
  if (node.kind != Kind::kMapping) return WrongKindStatus(node, path, "a mapping");
  for (std::size_t i = 0; i + 1 < node.children.size(); i += 2) {
    std::string key;
    if (auto ok = DecodeText(*node.children[i], path, &key); !ok) {
      return WrongKindStatus(*node.children[i], path, "a text key");
    }
    V value{};
    if (auto ok = decode_value(*node.children[i + 1], path.empty() ? key : fmt::format("{}.{}", path, key), &value);
        !ok) {
      return ok;
    }
    (*out)[key] = std::move(value);
  }
  return {};
}

// Any YAML value, typed as its scalars resolve.
Status DecodeAny(const Node& node, const std::string& path, nlohmann::json* out) {
  switch (node.kind) {
    case Kind::kNull:
    case Kind::kScalar: {
      auto v = yaml::ResolveScalar(node);
      if (!v) return errors::Fail(Message(node, path, v.error().message()));
      *out = std::move(*v);
      return {};
    }
    case Kind::kSequence: {
      *out = nlohmann::json::array();
      for (std::size_t i = 0; i < node.children.size(); ++i) {
        nlohmann::json v;
        if (auto ok = DecodeAny(*node.children[i], MappingReader::ItemPath(path, i), &v); !ok) return ok;
        out->push_back(std::move(v));
      }
      return {};
    }
    case Kind::kMapping: {
      std::map<std::string, nlohmann::json> values;
      if (auto ok = DecodeMap<nlohmann::json>(node, path, &values, DecodeAny); !ok) return ok;
      *out = nlohmann::json::object();
      for (auto& [k, v] : values) (*out)[k] = std::move(v);
      return {};
    }
  }
  return {};
}

template <class V, class Decode>
void ReadMap(MappingReader& r, std::string_view key, std::map<std::string, V>* out, Decode decode_value) {
  if (const Node* value = r.Find(key)) r.Adopt(DecodeMap<V>(*value, r.Path(key), out, decode_value));
}

// A map held optionally: null or absent leaves it unset.
template <class V, class Decode>
void ReadOptionalMap(MappingReader& r, std::string_view key, std::optional<std::map<std::string, V>>* out,
                     Decode decode_value) {
  if (r.Find(key) == nullptr) return;
  ReadMap(r, key, &out->emplace(), decode_value);
}

// A record held optionally: null or absent leaves it unset.
template <class T>
void ReadOptional(MappingReader& r, std::string_view key, std::optional<T>* out, void (*read)(MappingReader&, T*)) {
  r.Record(key, [&](MappingReader& record) { read(record, &out->emplace()); });
}

// Text as it stands, or Base64 when tagged !!binary.
void ReadBytes(MappingReader& r, std::string_view key, std::string* out) {
  r.Text(key, out);
  const Node* value = r.Find(key);
  if (value == nullptr || value->kind != Kind::kScalar || value->tag != "tag:yaml.org,2002:binary") return;
  // Block scalars wrap the text over lines.
  std::erase_if(*out, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
  auto decoded = crypto::Base64Decode(*out);
  if (!decoded) return r.Fail(Message(*value, r.Path(key), decoded.error().message()));
  *out = std::move(*decoded);
}

void ReadTimestamp(MappingReader& r, std::string_view key, std::optional<text::TimePoint>* out) {
  std::string s;
  r.Text(key, &s);
  const Node* value = r.Find(key);
  if (value == nullptr || value->kind != Kind::kScalar) return;
  // Every form a YAML timestamp may take, as the usual Go decoders accept them.
  auto t = yaml::ParseTimestamp(s);
  if (!t) return r.Fail(Message(*value, r.Path(key), "expected a time such as 2006-01-02T15:04:05Z"));
  *out = *t;
}

void ReadAuth(MappingReader& r, GlobalServerAuth* out) {
  r.Text("issuer", &out->issuer);
  r.Text("userName", &out->user_name);
  r.TextList("permissions", &out->permissions);
  r.Text("accessToken", &out->access_token);
  r.Text("IDToken", &out->id_token);
  r.Text("refresh_token", &out->refresh_token);
  ReadTimestamp(r, "expiration", &out->expiration);
  r.Text("type", &out->type);
}

void ReadGlobalServer(MappingReader& r, GlobalServer* out) {
  r.Text("endpoint", &out->endpoint);
  ReadOptional(r, "auth", &out->auth, ReadAuth);
}

void ReadClusterServer(MappingReader& r, ClusterServer* out) {
  r.Text("endpoint", &out->endpoint);
  r.Text("path", &out->path);
  r.Text("context", &out->context);
}

void ReadContext(MappingReader& r, Context* out) {
  r.Text("name", &out->name);
  r.Text("contextType", &out->context_type);
  ReadOptional(r, "globalOpts", &out->global_opts, ReadGlobalServer);
  ReadOptional(r, "clusterOpts", &out->cluster_opts, ReadClusterServer);
  ReadMap<nlohmann::json>(r, "additionalMetadata", &out->additional_metadata, DecodeAny);
}

Status DecodeFeatureMap(const Node& node, const std::string& path, FeatureMap* out) {
  return DecodeMap<std::string>(node, path, out, DecodeText);
}

void ReadClientOptions(MappingReader& r, ClientOptions* out) {
  ReadOptionalMap<FeatureMap>(r, "features", &out->features, DecodeFeatureMap);
  ReadOptionalMap<std::string>(r, "env", &out->env, DecodeText);
}

void ReadOCI(MappingReader& r, OCIDiscovery* out) {
  r.Text("name", &out->name);
  r.Text("image", &out->image);
}

void ReadREST(MappingReader& r, GenericRESTDiscovery* out) {
  r.Text("name", &out->name);
  r.Text("endpoint", &out->endpoint);
  r.Text("basePath", &out->base_path);
}

void ReadK8s(MappingReader& r, KubernetesDiscovery* out) {
  r.Text("name", &out->name);
  r.Text("path", &out->path);
  r.Text("context", &out->context);
  ReadBytes(r, "kubeConfigBytes", &out->kube_config_bytes);
  r.Text("version", &out->version);
}

void ReadLocal(MappingReader& r, LocalDiscovery* out) {
  r.Text("name", &out->name);
  r.Text("path", &out->path);
}

void ReadDiscovery(MappingReader& r, PluginDiscovery* out) {
  ReadOptional(r, "oci", &out->oci, ReadOCI);
  ReadOptional(r, "rest", &out->rest, ReadREST);
  ReadOptional(r, "k8s", &out->k8s, ReadK8s);
  ReadOptional(r, "local", &out->local, ReadLocal);
}

void ReadTelemetry(MappingReader& r, TelemetryOptions* out) { r.Text("source", &out->source); }

void ReadCli(MappingReader& r, CoreCliOptions* out) {
  r.Text("zaltOptIn", &out->zalt_opt_in);
  r.Text("cliId", &out->cli_id);
  r.Records("discoverySources",
            [out](MappingReader& item) { ReadDiscovery(item, &out->discovery_sources.emplace_back()); });
  ReadOptional(r, "telemetry", &out->telemetry, ReadTelemetry);
}

void ReadCert(MappingReader& r, Cert* out) {
  r.Text("host", &out->host);
  r.Text("caCertData", &out->ca_cert_data);
  r.Text("insecure", &out->insecure);
  r.Text("skipCertVerify", &out->skip_cert_verify);
}

}  // namespace

errors::Result<ClientConfig> DecodeClientConfig(const yaml::Document& document) {
  ClientConfig config;
  if (!document.root) return config;
  const Node& root = *document.root;
  // Every mapping of the document, ignored parts included, must name each key once.
  if (auto repeated = yaml::FindRepeatedKey(root, /*fold_case=*/false)) {
    return errors::Fail(fmt::format("{}mapping key {} already defined at line {}", yaml::PositionPrefix(*repeated->key),
                                    text::Quote(repeated->key->value), repeated->first->line));
  }
  if (root.kind == Kind::kSequence) {
    return errors::Fail(Message(root, "", "the document's root is a sequence; expected a mapping"));
  }
  MappingReader r(root, "", kRules);
  r.Records("contexts", [&config](MappingReader& item) {
    auto context = std::make_shared<Context>();
    ReadContext(item, context.get());
    config.contexts.push_back(std::move(context));
  });
  ReadMap<std::string>(r, "currentContext", &config.current_context, DecodeText);
  ReadOptional(r, "clientOptions", &config.client_options, ReadClientOptions);
  ReadOptional(r, "cli", &config.cli, ReadCli);
  r.Records("certs", [&config](MappingReader& item) { ReadCert(item, &config.certs.emplace_back()); });
  if (!r.status()) return errors::Fail(r.status().error());
  return config;
}

}  // namespace orx::config
