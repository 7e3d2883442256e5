#include "runtime/config/types/json_form.h"

#include "platform/text/time.h"
#include "platform/crypto/base64.h"

namespace orx::config::types {

namespace {

using Json = nlohmann::ordered_json;

Json ToJsonRecord(const std::string& s);
Json ToJsonRecord(const GlobalServerAuth& a);
Json ToJsonRecord(const GlobalServer& g);
Json ToJsonRecord(const ClusterServer& c);
Json ToJsonRecord(const Context& c);
Json ToJsonRecord(const ContextPtr& c);
Json ToJsonRecord(const ClientOptions& o);
Json ToJsonRecord(const OCIDiscovery& d);
Json ToJsonRecord(const GenericRESTDiscovery& d);
Json ToJsonRecord(const KubernetesDiscovery& d);
Json ToJsonRecord(const LocalDiscovery& d);
Json ToJsonRecord(const PluginDiscovery& d);
Json ToJsonRecord(const TelemetryOptions& t);
Json ToJsonRecord(const CoreCliOptions& o);
Json ToJsonRecord(const Cert& c);

void putText(Json& j, const char* key, const std::string& value) {
  if (!value.empty()) j[key] = value;
}

template <class Map>
void putMap(Json& j, const char* key, const Map& map) {
  if (map.empty()) return;
  Json obj = Json::object();
  for (const auto& [k, v] : map) obj[k] = v;
  j[key] = std::move(obj);
}

template <class T>
void putRecord(Json& j, const char* key, const std::optional<T>& record) {
  if (record) j[key] = ToJsonRecord(*record);
}

template <class T>
void putList(Json& j, const char* key, const std::vector<T>& items) {
  if (items.empty()) return;
  Json arr = Json::array();
  for (const auto& item : items) arr.push_back(ToJsonRecord(item));
  j[key] = std::move(arr);
}

Json ToJsonRecord(const std::string& s) { return s; }

Json ToJsonRecord(const GlobalServerAuth& a) {
  Json j = Json::object();
  putText(j, "issuer", a.issuer);
  putText(j, "userName", a.user_name);
  putList(j, "permissions", a.permissions);
  putText(j, "accessToken", a.access_token);
  putText(j, "IDToken", a.id_token);
  putText(j, "refresh_token", a.refresh_token);
  if (a.expiration) j["expiration"] = text::FormatRFC3339UTC(*a.expiration);
  j["type"] = a.type;  // written even when empty
  return j;
}

Json ToJsonRecord(const GlobalServer& g) {
  Json j = Json::object();
  putText(j, "endpoint", g.endpoint);
  putRecord(j, "auth", g.auth);
  return j;
}

Json ToJsonRecord(const ClusterServer& c) {
  Json j = Json::object();
  putText(j, "endpoint", c.endpoint);
  putText(j, "path", c.path);
  putText(j, "context", c.context);
  return j;
}

Json ToJsonRecord(const Context& c) {
  Json j = Json::object();
  putText(j, "name", c.name);
  putText(j, "contextType", c.context_type);
  putRecord(j, "globalOpts", c.global_opts);
  putRecord(j, "clusterOpts", c.cluster_opts);
  putMap(j, "additionalMetadata", c.additional_metadata);
  return j;
}

Json ToJsonRecord(const ClientOptions& o) {
  Json j = Json::object();
  if (o.features) putMap(j, "features", *o.features);
  if (o.env) putMap(j, "env", *o.env);
  return j;
}

Json ToJsonRecord(const OCIDiscovery& d) {
  Json j = Json::object();
  putText(j, "name", d.name);
  putText(j, "image", d.image);
  return j;
}

Json ToJsonRecord(const GenericRESTDiscovery& d) {
  Json j = Json::object();
  putText(j, "name", d.name);
  putText(j, "endpoint", d.endpoint);
  putText(j, "basePath", d.base_path);
  return j;
}

Json ToJsonRecord(const KubernetesDiscovery& d) {
  Json j = Json::object();
  putText(j, "name", d.name);
  putText(j, "path", d.path);
  putText(j, "context", d.context);
  if (!d.kube_config_bytes.empty()) j["kubeConfigBytes"] = crypto::Base64Encode(d.kube_config_bytes);
  putText(j, "version", d.version);
  return j;
}

Json ToJsonRecord(const LocalDiscovery& d) {
  Json j = Json::object();
  putText(j, "name", d.name);
  putText(j, "path", d.path);
  return j;
}

Json ToJsonRecord(const PluginDiscovery& d) {
  Json j = Json::object();
  putRecord(j, "oci", d.oci);
  putRecord(j, "rest", d.rest);
  putRecord(j, "k8s", d.k8s);
  putRecord(j, "local", d.local);
  return j;
}

Json ToJsonRecord(const TelemetryOptions& t) {
  Json j = Json::object();
  putText(j, "source", t.source);
  return j;
}

Json ToJsonRecord(const CoreCliOptions& o) {
  Json j = Json::object();
  putText(j, "zaltOptIn", o.zalt_opt_in);
  putText(j, "cliId", o.cli_id);
  putList(j, "discoverySources", o.discovery_sources);
  putRecord(j, "telemetry", o.telemetry);
  return j;
}

Json ToJsonRecord(const Cert& c) {
  Json j = Json::object();
  putText(j, "host", c.host);
  putText(j, "caCertData", c.ca_cert_data);
  putText(j, "insecure", c.insecure);
  putText(j, "skipCertVerify", c.skip_cert_verify);
  return j;
}

Json ToJsonRecord(const ContextPtr& c) { return c ? ToJsonRecord(*c) : Json(nullptr); }

}  // namespace

nlohmann::ordered_json ToJson(const Context& context) { return ToJsonRecord(context); }

nlohmann::ordered_json ToJson(const ClientConfig& config) {
  Json j = Json::object();
  putList(j, "contexts", config.contexts);
  putMap(j, "currentContext", config.current_context);
  putRecord(j, "clientOptions", config.client_options);
  putRecord(j, "cli", config.cli);
  putList(j, "certs", config.certs);
  return j;
}

}  // namespace orx::config::types
