// Plugin feature flags and environment settings, and the host tool's own options.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orx::config::types {

// Feature name to its value, as text.
using FeatureMap = std::map<std::string, std::string>;
using EnvMap = std::map<std::string, std::string>;

struct ClientOptions {
  std::optional<std::map<std::string, FeatureMap>> features;  // by plugin name
  std::optional<EnvMap> env;

  bool operator==(const ClientOptions&) const = default;
};

struct OCIDiscovery {
  std::string name;
  std::string image;
  bool operator==(const OCIDiscovery&) const = default;
};

struct GenericRESTDiscovery {
  std::string name;
  std::string endpoint;
  std::string base_path;
  bool operator==(const GenericRESTDiscovery&) const = default;
};

struct KubernetesDiscovery {
  std::string name;
  std::string path;
  std::string context;
  std::string kube_config_bytes;  // raw bytes
  std::string version;
  bool operator==(const KubernetesDiscovery&) const = default;
};

struct LocalDiscovery {
  std::string name;
  std::string path;
  bool operator==(const LocalDiscovery&) const = default;
};

// One source of plugins; normally exactly one member is set.
struct PluginDiscovery {
  std::optional<OCIDiscovery> oci;
  std::optional<GenericRESTDiscovery> rest;
  std::optional<KubernetesDiscovery> k8s;
  std::optional<LocalDiscovery> local;
  bool operator==(const PluginDiscovery&) const = default;
};

struct TelemetryOptions {
  std::string source;
  bool operator==(const TelemetryOptions&) const = default;
};

struct CoreCliOptions {
  std::string zalt_opt_in;  // the user's answer on sending usage data
  std::string cli_id;
  std::vector<PluginDiscovery> discovery_sources;
  std::optional<TelemetryOptions> telemetry;
  bool operator==(const CoreCliOptions&) const = default;
};

// TLS settings for one host. The flags are text in the file, not booleans.
struct Cert {
  std::string host;
  std::string ca_cert_data;
  std::string insecure;
  std::string skip_cert_verify;
  bool operator==(const Cert&) const = default;
};

}  // namespace orx::config::types
