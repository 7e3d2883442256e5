// The members of each record of the client configuration, in the schema's order: the one list
// from which the file is read (client_config_decode.cc) and written (json_form.cc). A form offers
// one call per kind of member, each taking the member's field:
//   Text, TextList, Bytes (raw bytes), Time, Record (an optional record), Records (a list of
//   records), Map (texts to values; optional or not).
// A field is const when the form writes.
#pragma once

#include <concepts>
#include <type_traits>

#include "runtime/config/types/client_config.h"

namespace orx::config::types {

// The auth type alone is written in the JSON form even when empty.
enum class Empty { kLeftOut, kKeptInJson };

template <class T, class Record>
concept RecordOf = std::same_as<std::remove_const_t<T>, Record>;

template <class Form, RecordOf<GlobalServerAuth> Auth>
void Members(Form& f, Auth& a) {
  f.Text("issuer", &a.issuer);
  f.Text("userName", &a.user_name);
  f.TextList("permissions", &a.permissions);
  f.Text("accessToken", &a.access_token);
  f.Text("IDToken", &a.id_token);
  f.Text("refresh_token", &a.refresh_token);
  f.Time("expiration", &a.expiration);
  f.Text("type", &a.type, Empty::kKeptInJson);
}

template <class Form, RecordOf<GlobalServer> Server>
void Members(Form& f, Server& g) {
  f.Text("endpoint", &g.endpoint);
  f.Record("auth", &g.auth);
}

template <class Form, RecordOf<ClusterServer> Server>
void Members(Form& f, Server& c) {
  f.Text("endpoint", &c.endpoint);
  f.Text("path", &c.path);
  f.Text("context", &c.context);
}

template <class Form, RecordOf<Context> C>
void Members(Form& f, C& c) {
  f.Text("name", &c.name);
  f.Text("contextType", &c.context_type);
  f.Record("globalOpts", &c.global_opts);
  f.Record("clusterOpts", &c.cluster_opts);
  f.Map("additionalMetadata", &c.additional_metadata);
}

template <class Form, RecordOf<ClientOptions> Options>
void Members(Form& f, Options& o) {
  f.Map("features", &o.features);
  f.Map("env", &o.env);
}

template <class Form, RecordOf<OCIDiscovery> D>
void Members(Form& f, D& d) {
  f.Text("name", &d.name);
  f.Text("image", &d.image);
}

template <class Form, RecordOf<GenericRESTDiscovery> D>
void Members(Form& f, D& d) {
  f.Text("name", &d.name);
  f.Text("endpoint", &d.endpoint);
  f.Text("basePath", &d.base_path);
}

template <class Form, RecordOf<KubernetesDiscovery> D>
void Members(Form& f, D& d) {
  f.Text("name", &d.name);
  f.Text("path", &d.path);
  f.Text("context", &d.context);
  f.Bytes("kubeConfigBytes", &d.kube_config_bytes);
  f.Text("version", &d.version);
}

template <class Form, RecordOf<LocalDiscovery> D>
void Members(Form& f, D& d) {
  f.Text("name", &d.name);
  f.Text("path", &d.path);
}

template <class Form, RecordOf<PluginDiscovery> D>
void Members(Form& f, D& d) {
  f.Record("oci", &d.oci);
  f.Record("rest", &d.rest);
  f.Record("k8s", &d.k8s);
  f.Record("local", &d.local);
}

template <class Form, RecordOf<TelemetryOptions> Options>
void Members(Form& f, Options& t) {
  f.Text("source", &t.source);
}

template <class Form, RecordOf<CoreCliOptions> Options>
void Members(Form& f, Options& o) {
  f.Text("zaltOptIn", &o.zalt_opt_in);
  f.Text("cliId", &o.cli_id);
  f.Records("discoverySources", &o.discovery_sources);
  f.Record("telemetry", &o.telemetry);
}

template <class Form, RecordOf<Cert> C>
void Members(Form& f, C& c) {
  f.Text("host", &c.host);
  f.Text("caCertData", &c.ca_cert_data);
  f.Text("insecure", &c.insecure);
  f.Text("skipCertVerify", &c.skip_cert_verify);
}

template <class Form, RecordOf<ClientConfig> Config>
void Members(Form& f, Config& c) {
  f.Records("contexts", &c.contexts);
  f.Map("currentContext", &c.current_context);
  f.Record("clientOptions", &c.client_options);
  f.Record("cli", &c.cli);
  f.Records("certs", &c.certs);
}

}  // namespace orx::config::types
