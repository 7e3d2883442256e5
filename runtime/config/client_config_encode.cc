#include "runtime/config/client_config_encode.h"

#include <yaml-cpp/yaml.h>

#include "platform/text/time.h"
#include "platform/text/unicode.h"
#include "platform/crypto/base64.h"
#include "runtime/config/yaml_scalar.h"

namespace orx::config {

namespace {

using namespace types;
using Emitter = YAML::Emitter;

void emitText(Emitter& out, const std::string& s) {
  if (s.empty() || !PlainScalarIsText(s)) out << YAML::DoubleQuoted;
  out << s;
}

void putText(Emitter& out, const char* key, const std::string& value) {
  if (value.empty()) return;
  out << YAML::Key << key << YAML::Value;
  emitText(out, value);
}

bool isPrintableUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    int n = text::DecodeUtf8(s, i, &cp);
    if (n < 0 || (cp < 0x20 && cp != '\n' && cp != '\t') || cp == 0x7F) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

void putBytes(Emitter& out, const char* key, const std::string& value) {
  if (value.empty()) return;
  out << YAML::Key << key << YAML::Value;
  if (isPrintableUtf8(value)) {
    emitText(out, value);
  } else {
    out << YAML::SecondaryTag("binary") << crypto::Base64Encode(value);
  }
}

void emitJson(Emitter& out, const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::object:
      out << YAML::BeginMap;
      for (const auto& [k, item] : v.items()) {
        out << YAML::Key;
        emitText(out, k);
        out << YAML::Value;
        emitJson(out, item);
      }
      out << YAML::EndMap;
      break;
    case nlohmann::json::value_t::array:
      out << YAML::BeginSeq;
      for (const auto& item : v) emitJson(out, item);
      out << YAML::EndSeq;
      break;
    case nlohmann::json::value_t::string:
      emitText(out, v.get<std::string>());
      break;
    case nlohmann::json::value_t::null:
      out << YAML::Null;
      break;
    default:  // booleans and numbers read back as themselves when plain
      out << v.dump();
      break;
  }
}

template <class Map, class EmitValue>
void putMap(Emitter& out, const char* key, const Map& map, EmitValue emitValue) {
  if (map.empty()) return;
  out << YAML::Key << key << YAML::Value << YAML::BeginMap;
  for (const auto& [k, v] : map) {
    out << YAML::Key;
    emitText(out, k);
    out << YAML::Value;
    emitValue(v);
  }
  out << YAML::EndMap;
}

void putTextMap(Emitter& out, const char* key, const std::map<std::string, std::string>& map) {
  putMap(out, key, map, [&](const std::string& v) { emitText(out, v); });
}

template <class T, class EmitRecord>
void putRecord(Emitter& out, const char* key, const std::optional<T>& record, EmitRecord emitRecord) {
  if (!record) return;
  out << YAML::Key << key << YAML::Value << YAML::BeginMap;
  emitRecord(*record);
  out << YAML::EndMap;
}

template <class T, class EmitItem>
void putList(Emitter& out, const char* key, const std::vector<T>& items, EmitItem emitItem) {
  if (items.empty()) return;
  out << YAML::Key << key << YAML::Value << YAML::BeginSeq;
  for (const auto& item : items) emitItem(item);
  out << YAML::EndSeq;
}

void emitAuth(Emitter& out, const GlobalServerAuth& a) {
  putText(out, "issuer", a.issuer);
  putText(out, "userName", a.user_name);
  putList(out, "permissions", a.permissions, [&](const std::string& s) { emitText(out, s); });
  putText(out, "accessToken", a.access_token);
  putText(out, "IDToken", a.id_token);
  putText(out, "refresh_token", a.refresh_token);
  if (a.expiration) putText(out, "expiration", text::FormatRFC3339UTC(*a.expiration));
  putText(out, "type", a.type);
}

void emitContext(Emitter& out, const Context& c) {
  out << YAML::BeginMap;
  putText(out, "name", c.name);
  putText(out, "contextType", c.context_type);
  putRecord(out, "globalOpts", c.global_opts, [&](const GlobalServer& g) {
    putText(out, "endpoint", g.endpoint);
    putRecord(out, "auth", g.auth, [&](const GlobalServerAuth& a) { emitAuth(out, a); });
  });
  putRecord(out, "clusterOpts", c.cluster_opts, [&](const ClusterServer& s) {
    putText(out, "endpoint", s.endpoint);
    putText(out, "path", s.path);
    putText(out, "context", s.context);
  });
  putMap(out, "additionalMetadata", c.additional_metadata, [&](const nlohmann::json& v) { emitJson(out, v); });
  out << YAML::EndMap;
}

void emitDiscovery(Emitter& out, const PluginDiscovery& d) {
  out << YAML::BeginMap;
  putRecord(out, "oci", d.oci, [&](const OCIDiscovery& o) {
    putText(out, "name", o.name);
    putText(out, "image", o.image);
  });
  putRecord(out, "rest", d.rest, [&](const GenericRESTDiscovery& r) {
    putText(out, "name", r.name);
    putText(out, "endpoint", r.endpoint);
    putText(out, "basePath", r.base_path);
  });
  putRecord(out, "k8s", d.k8s, [&](const KubernetesDiscovery& k) {
    putText(out, "name", k.name);
    putText(out, "path", k.path);
    putText(out, "context", k.context);
    putBytes(out, "kubeConfigBytes", k.kube_config_bytes);
    putText(out, "version", k.version);
  });
  putRecord(out, "local", d.local, [&](const LocalDiscovery& l) {
    putText(out, "name", l.name);
    putText(out, "path", l.path);
  });
  out << YAML::EndMap;
}

void emitClientConfig(Emitter& out, const ClientConfig& c) {
  out << YAML::BeginMap;
  putList(out, "contexts", c.contexts, [&](const ContextPtr& ctx) {
    if (ctx) {
      emitContext(out, *ctx);
    } else {
      out << YAML::Null;
    }
  });
  putTextMap(out, "currentContext", c.current_context);
  putRecord(out, "clientOptions", c.client_options, [&](const ClientOptions& o) {
    if (o.features) {
      putMap(out, "features", *o.features, [&](const FeatureMap& f) {
        out << YAML::BeginMap;
        for (const auto& [k, v] : f) {
          out << YAML::Key;
          emitText(out, k);
          out << YAML::Value;
          emitText(out, v);
        }
        out << YAML::EndMap;
      });
    }
    if (o.env) putTextMap(out, "env", *o.env);
  });
  putRecord(out, "cli", c.cli, [&](const CoreCliOptions& o) {
    putText(out, "zaltOptIn", o.zalt_opt_in);
    putText(out, "cliId", o.cli_id);
    putList(out, "discoverySources", o.discovery_sources, [&](const PluginDiscovery& d) { emitDiscovery(out, d); });
    putRecord(out, "telemetry", o.telemetry, [&](const TelemetryOptions& t) { putText(out, "source", t.source); });
  });
  putList(out, "certs", c.certs, [&](const Cert& cert) {
    out << YAML::BeginMap;
    putText(out, "host", cert.host);
    putText(out, "caCertData", cert.ca_cert_data);
    putText(out, "insecure", cert.insecure);
    putText(out, "skipCertVerify", cert.skip_cert_verify);
    out << YAML::EndMap;
  });
  out << YAML::EndMap;
}

errors::Result<std::string> finish(const Emitter& out) {
  if (!out.good()) return errors::Fail(out.GetLastError());
  return std::string(out.c_str(), out.size()) + "\n";
}

}  // namespace

errors::Result<std::string> ToYaml(const ClientConfig& config) {
  Emitter out;
  emitClientConfig(out, config);
  return finish(out);
}

errors::Result<std::string> ToYaml(const Context& context) {
  Emitter out;
  emitContext(out, context);
  return finish(out);
}

}  // namespace orx::config
