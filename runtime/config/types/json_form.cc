#include "runtime/config/types/json_form.h"

#include "platform/crypto/base64.h"
#include "platform/text/time.h"

namespace orx::config::types {

namespace {

using Json = nlohmann::ordered_json;

class TreeWriter {
 public:
  explicit TreeWriter(bool yaml) : yaml_(yaml) {}

  Json tree(const ClientConfig& c) const {
    Json j = Json::object();
    putList(j, "contexts", c.contexts);
    putMap(j, "currentContext", c.current_context);
    putRecord(j, "clientOptions", c.client_options);
    putRecord(j, "cli", c.cli);
    putList(j, "certs", c.certs);
    return j;
  }

  Json tree(const Context& c) const {
    Json j = Json::object();
    putText(j, "name", c.name);
    putText(j, "contextType", c.context_type);
    putRecord(j, "globalOpts", c.global_opts);
    putRecord(j, "clusterOpts", c.cluster_opts);
    putMap(j, "additionalMetadata", c.additional_metadata);
    return j;
  }

 private:
  static void putText(Json& j, const char* key, const std::string& value) {
    if (!value.empty()) j[key] = value;
  }

  void putBytes(Json& j, const char* key, const std::string& value) const {
    if (value.empty()) return;
    j[key] =
        yaml_ ? Json::binary(std::vector<std::uint8_t>(value.begin(), value.end())) : Json(crypto::Base64Encode(value));
  }

  template <class Map>
  static void putMap(Json& j, const char* key, const Map& map) {
    if (map.empty()) return;
    Json obj = Json::object();
    for (const auto& [k, v] : map) obj[k] = v;
    j[key] = std::move(obj);
  }

  template <class T>
  void putRecord(Json& j, const char* key, const std::optional<T>& value) const {
    if (value) j[key] = tree(*value);
  }

  template <class T>
  void putList(Json& j, const char* key, const std::vector<T>& items) const {
    if (items.empty()) return;
    Json arr = Json::array();
    for (const auto& item : items) arr.push_back(tree(item));
    j[key] = std::move(arr);
  }

  Json tree(const std::string& s) const { return s; }
  Json tree(const ContextPtr& c) const { return c ? tree(*c) : Json(nullptr); }

  Json tree(const GlobalServerAuth& a) const {
    Json j = Json::object();
    putText(j, "issuer", a.issuer);
    putText(j, "userName", a.user_name);
    putList(j, "permissions", a.permissions);
    putText(j, "accessToken", a.access_token);
    putText(j, "IDToken", a.id_token);
    putText(j, "refresh_token", a.refresh_token);
    if (a.expiration) j["expiration"] = text::FormatRFC3339UTC(*a.expiration);
    if (yaml_) {
      putText(j, "type", a.type);
    } else {
      j["type"] = a.type;
    }
    return j;
  }

  Json tree(const GlobalServer& g) const {
    Json j = Json::object();
    putText(j, "endpoint", g.endpoint);
    putRecord(j, "auth", g.auth);
    return j;
  }

  Json tree(const ClusterServer& c) const {
    Json j = Json::object();
    putText(j, "endpoint", c.endpoint);
    putText(j, "path", c.path);
    putText(j, "context", c.context);
    return j;
  }

  Json tree(const ClientOptions& o) const {
    Json j = Json::object();
    if (o.features) putMap(j, "features", *o.features);
    if (o.env) putMap(j, "env", *o.env);
    return j;
  }

  Json tree(const OCIDiscovery& d) const {
    Json j = Json::object();
    putText(j, "name", d.name);
    putText(j, "image", d.image);
    return j;
  }

  Json tree(const GenericRESTDiscovery& d) const {
    Json j = Json::object();
    putText(j, "name", d.name);
    putText(j, "endpoint", d.endpoint);
    putText(j, "basePath", d.base_path);
    return j;
  }

  Json tree(const KubernetesDiscovery& d) const {
    Json j = Json::object();
    putText(j, "name", d.name);
    putText(j, "path", d.path);
    putText(j, "context", d.context);
    putBytes(j, "kubeConfigBytes", d.kube_config_bytes);
    putText(j, "version", d.version);
    return j;
  }

  Json tree(const LocalDiscovery& d) const {
    Json j = Json::object();
    putText(j, "name", d.name);
    putText(j, "path", d.path);
    return j;
  }

  Json tree(const PluginDiscovery& d) const {
    Json j = Json::object();
    putRecord(j, "oci", d.oci);
    putRecord(j, "rest", d.rest);
    putRecord(j, "k8s", d.k8s);
    putRecord(j, "local", d.local);
    return j;
  }

  Json tree(const TelemetryOptions& t) const {
    Json j = Json::object();
    putText(j, "source", t.source);
    return j;
  }

  Json tree(const CoreCliOptions& o) const {
    Json j = Json::object();
    putText(j, "zaltOptIn", o.zalt_opt_in);
    putText(j, "cliId", o.cli_id);
    putList(j, "discoverySources", o.discovery_sources);
    putRecord(j, "telemetry", o.telemetry);
    return j;
  }

  Json tree(const Cert& c) const {
    Json j = Json::object();
    putText(j, "host", c.host);
    putText(j, "caCertData", c.ca_cert_data);
    putText(j, "insecure", c.insecure);
    putText(j, "skipCertVerify", c.skip_cert_verify);
    return j;
  }

  bool yaml_;
};

}  // namespace

nlohmann::ordered_json ToJson(const ClientConfig& config) { return TreeWriter(false).tree(config); }
nlohmann::ordered_json ToJson(const Context& context) { return TreeWriter(false).tree(context); }
nlohmann::ordered_json ToYamlTree(const ClientConfig& config) { return TreeWriter(true).tree(config); }
nlohmann::ordered_json ToYamlTree(const Context& context) { return TreeWriter(true).tree(context); }

}  // namespace orx::config::types
