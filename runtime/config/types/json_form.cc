#include "runtime/config/types/json_form.h"

#include "platform/crypto/base64.h"
#include "platform/text/time.h"

namespace orx::config::types {

namespace {

using Json = nlohmann::ordered_json;

class TreeWriter {
 public:
  explicit TreeWriter(bool yaml) : yaml_(yaml) {}

  Json Tree(const ClientConfig& c) const {
    Json j = Json::object();
    PutList(j, "contexts", c.contexts);
    PutMap(j, "currentContext", c.current_context);
    PutRecord(j, "clientOptions", c.client_options);
    PutRecord(j, "cli", c.cli);
    PutList(j, "certs", c.certs);
    return j;
  }

  Json Tree(const Context& c) const {
    Json j = Json::object();
    PutText(j, "name", c.name);
    PutText(j, "contextType", c.context_type);
    PutRecord(j, "globalOpts", c.global_opts);
    PutRecord(j, "clusterOpts", c.cluster_opts);
    PutMap(j, "additionalMetadata", c.additional_metadata);
    return j;
  }

 private:
  static void PutText(Json& j, const char* key, const std::string& value) {
    if (!value.empty()) j[key] = value;
  }

  void PutBytes(Json& j, const char* key, const std::string& value) const {
    if (value.empty()) return;
    j[key] =
        yaml_ ? Json::binary(std::vector<std::uint8_t>(value.begin(), value.end())) : Json(crypto::Base64Encode(value));
  }

  template <class Map>
  static void PutMap(Json& j, const char* key, const Map& map) {
    if (map.empty()) return;
    Json obj = Json::object();
    for (const auto& [k, v] : map) obj[k] = v;
    j[key] = std::move(obj);
  }

  template <class T>
  void PutRecord(Json& j, const char* key, const std::optional<T>& value) const {
    if (value) j[key] = Tree(*value);
  }

  template <class T>
  void PutList(Json& j, const char* key, const std::vector<T>& items) const {
    if (items.empty()) return;
    Json arr = Json::array();
    for (const auto& item : items) arr.push_back(Tree(item));
    j[key] = std::move(arr);
  }

  Json Tree(const std::string& s) const { return s; }
  Json Tree(const ContextPtr& c) const { return c ? Tree(*c) : Json(nullptr); }

  Json Tree(const GlobalServerAuth& a) const {
    Json j = Json::object();
    PutText(j, "issuer", a.issuer);
    PutText(j, "userName", a.user_name);
    PutList(j, "permissions", a.permissions);
    PutText(j, "accessToken", a.access_token);
    PutText(j, "IDToken", a.id_token);
    PutText(j, "refresh_token", a.refresh_token);
    if (a.expiration) j["expiration"] = text::FormatRFC3339UTC(*a.expiration);
    if (yaml_) {
      PutText(j, "type", a.type);
    } else {
      j["type"] = a.type;
    }
    return j;
  }

  Json Tree(const GlobalServer& g) const {
    Json j = Json::object();
    PutText(j, "endpoint", g.endpoint);
    PutRecord(j, "auth", g.auth);
    return j;
  }

  Json Tree(const ClusterServer& c) const {
    Json j = Json::object();
    PutText(j, "endpoint", c.endpoint);
    PutText(j, "path", c.path);
    PutText(j, "context", c.context);
    return j;
  }

  Json Tree(const ClientOptions& o) const {
    Json j = Json::object();
    if (o.features) PutMap(j, "features", *o.features);
    if (o.env) PutMap(j, "env", *o.env);
    return j;
  }

  Json Tree(const OCIDiscovery& d) const {
    Json j = Json::object();
    PutText(j, "name", d.name);
    PutText(j, "image", d.image);
    return j;
  }

  Json Tree(const GenericRESTDiscovery& d) const {
    Json j = Json::object();
    PutText(j, "name", d.name);
    PutText(j, "endpoint", d.endpoint);
    PutText(j, "basePath", d.base_path);
    return j;
  }

  Json Tree(const KubernetesDiscovery& d) const {
    Json j = Json::object();
    PutText(j, "name", d.name);
    PutText(j, "path", d.path);
    PutText(j, "context", d.context);
    PutBytes(j, "kubeConfigBytes", d.kube_config_bytes);
    PutText(j, "version", d.version);
    return j;
  }

  Json Tree(const LocalDiscovery& d) const {
    Json j = Json::object();
    PutText(j, "name", d.name);
    PutText(j, "path", d.path);
    return j;
  }

  Json Tree(const PluginDiscovery& d) const {
    Json j = Json::object();
    PutRecord(j, "oci", d.oci);
    PutRecord(j, "rest", d.rest);
    PutRecord(j, "k8s", d.k8s);
    PutRecord(j, "local", d.local);
    return j;
  }

  Json Tree(const TelemetryOptions& t) const {
    Json j = Json::object();
    PutText(j, "source", t.source);
    return j;
  }

  Json Tree(const CoreCliOptions& o) const {
    Json j = Json::object();
    PutText(j, "zaltOptIn", o.zalt_opt_in);
    PutText(j, "cliId", o.cli_id);
    PutList(j, "discoverySources", o.discovery_sources);
    PutRecord(j, "telemetry", o.telemetry);
    return j;
  }

  Json Tree(const Cert& c) const {
    Json j = Json::object();
    PutText(j, "host", c.host);
    PutText(j, "caCertData", c.ca_cert_data);
    PutText(j, "insecure", c.insecure);
    PutText(j, "skipCertVerify", c.skip_cert_verify);
    return j;
  }

  bool yaml_;
};

}  // namespace

nlohmann::ordered_json ToJson(const ClientConfig& config) { return TreeWriter(false).Tree(config); }
nlohmann::ordered_json ToJson(const Context& context) { return TreeWriter(false).Tree(context); }
nlohmann::ordered_json ToYamlTree(const ClientConfig& config) { return TreeWriter(true).Tree(config); }
nlohmann::ordered_json ToYamlTree(const Context& context) { return TreeWriter(true).Tree(context); }

}  // namespace orx::config::types
