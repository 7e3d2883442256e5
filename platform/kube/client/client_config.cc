/*
 * Turns a kubeconfig plus flag overrides into a REST configuration or a namespace. Load reads the
 * files once and keeps the outcome; the methods that need a context choose it anew from that on
 * each call. ClientConfig fills one transport configuration in a fixed order: the cluster first,
 * because both the TLS test on the server's URL and the plugin's cluster input read what
 * ApplyCluster stored, then the user. When the selection reports an empty configuration and the
 * environment looks like a pod, ClientConfig and Namespace turn to the service account; other
 * selection errors are returned as they are.
 */
#include "platform/kube/client/client_config.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/crypto/base64.h"
#include "platform/fs/files.h"
#include "platform/kube/client/context_selection.h"
#include "platform/kube/client/in_cluster.h"
#include "platform/kube/transport/header_values.h"
#include "platform/kube/transport/tls_material.h"
#include "platform/net/url.h"
#include "platform/text/duration.h"
#include "platform/text/quote.h"
#include "platform/text/unicode.h"

namespace orx::kube::client {

namespace {

using text::Quote;

// 4 MiB, the limit handed to fs::Read for certificates, keys and tokens alike.
constexpr std::size_t kMaxCredentialFileBytes = 4 << 20;
constexpr const char* kExecClusterExtension = "client.authentication.k8s.io/exec";

// The bytes of a "-data" member, else of the file it names.
errors::Result<std::string> DataOrFile(const std::string& data, const std::string& path) {
  // Inline data wins without the file being touched. With neither set this is an empty string and
  // a success, which the callers take as "not configured".
  if (!data.empty() || path.empty()) return data;
  return fs::Read(path, kMaxCredentialFileBytes);
}

errors::Status ApplyCluster(const SelectedContext& s, transport::TransportConfig& config) {
  const loading::Cluster& c = s.cluster;
  std::string owner = fmt::format("cluster {}", Quote(s.cluster_name));
  config.host = c.server;
  config.tls.insecure = c.insecure_skip_tls_verify;
  config.tls.server_name = c.tls_server_name;
  config.proxy_url = c.proxy_url;
  config.disable_compression = c.disable_compression;
  auto ca = DataOrFile(c.certificate_authority_data, c.certificate_authority);
  if (!ca) return errors::Fail(errors::Wrap("unable to read certificate-authority of " + owner, ca.error()));
  if (!ca->empty()) {
    // The two settings contradict each other: one names the roots to verify against, the other
    // turns verification off.
    if (config.tls.insecure) {
      return errors::Fail(
          fmt::format("{}: specifying a root certificates file with the insecure flag is not allowed", owner));
    }
    if (auto check = transport::CheckCertificates(*ca); !check) {
      return errors::Fail(errors::Wrap("unable to load root certificates of " + owner, check.error()));
    }
    config.tls.ca_data = std::move(*ca);
  }
  return {};
}

// The plugin's "cluster" input: the connection details, and the cluster's extension for it.
nlohmann::json ExecClusterInfo(const SelectedContext& s, const transport::TransportConfig& config) {
  nlohmann::json cluster = {{"server", config.host}};
  if (!config.tls.server_name.empty()) cluster["tls-server-name"] = config.tls.server_name;
  if (config.tls.insecure) cluster["insecure-skip-tls-verify"] = true;
  // ca_data holds the PEM bytes themselves, whether they came inline or from a file, so they are
  // encoded again for the plugin.
  if (!config.tls.ca_data.empty()) cluster["certificate-authority-data"] = crypto::Base64Encode(config.tls.ca_data);
  if (!config.proxy_url.empty()) cluster["proxy-url"] = config.proxy_url;
  if (config.disable_compression) cluster["disable-compression"] = true;
  if (auto ext = s.cluster.extensions.find(kExecClusterExtension); ext != s.cluster.extensions.end()) {
    cluster["config"] = ext->second;
  }
  return cluster;
}

// Anything of the user's that ApplyUser would send.
bool HasCredentials(const loading::AuthInfo& u) {
  // Keep this in step with the members ApplyUser reads: one left out here would be dropped for a
  // plain HTTP server without withheld_credentials_of being set.
  return !u.client_certificate.empty() || !u.client_certificate_data.empty() || !u.client_key.empty() ||
         !u.client_key_data.empty() || !u.token.empty() || !u.token_file.empty() || !u.username.empty() ||
         !u.password.empty() || !u.impersonate.empty() || !u.impersonate_uid.empty() || !u.impersonate_groups.empty() ||
         !u.impersonate_user_extra.empty() || u.auth_provider || u.exec;
}

errors::Status ApplyUser(const SelectedContext& s, transport::TransportConfig& config) {
  const loading::AuthInfo& u = s.user;
  std::string owner = fmt::format("user {}", Quote(s.user_name));
  auto cert = DataOrFile(u.client_certificate_data, u.client_certificate);
  if (!cert) return errors::Fail(errors::Wrap("unable to read client-cert of " + owner, cert.error()));
  auto key = DataOrFile(u.client_key_data, u.client_key);
  if (!key) return errors::Fail(errors::Wrap("unable to read client-key of " + owner, key.error()));
  if (!cert->empty()) {
    // Checked while both strings are still whole; the moves below empty them.
    if (auto check = transport::CheckKeyPair(*cert, *key); !check)
      return errors::Fail(errors::Wrap(owner, check.error()));
    config.tls.cert_data = std::move(*cert);
    config.tls.key_data = std::move(*key);
  }
  config.bearer_token = u.token;
  if (!u.token_file.empty()) {
    config.bearer_token_file = u.token_file;
    // An inline token is used as it is and the file is not read here, though its path is still
    // passed on. A token from the file loses the white space around it, such as a final newline.
    if (u.token.empty()) {
      auto token = fs::Read(u.token_file, kMaxCredentialFileBytes);
      if (!token) return errors::Fail(errors::Wrap("unable to read tokenFile of " + owner, token.error()));
      config.bearer_token = text::TrimSpace(*token);
    }
  }
  config.username = u.username;
  config.password = u.password;
  config.impersonate = {u.impersonate, u.impersonate_uid, u.impersonate_groups, u.impersonate_user_extra};
  // A static credential wins over a plugin, so a plugin is not run when the user set one.
  bool has_static = !config.bearer_token.empty() || !config.username.empty() || !config.tls.cert_data.empty();
  // bearer_token may have come from the token file by now, so a tokenFile also keeps the plugin
  // out. Impersonation does not count as a credential here: a user with "as" and a plugin still
  // gets the plugin.
  if (u.exec && !has_static) {
    transport::ExecProvider p;
    p.command = u.exec->command;
    p.args = u.exec->args;
    p.env = u.exec->env;
    p.api_version = u.exec->api_version;
    p.install_hint = u.exec->install_hint;
    p.interactive_mode = u.exec->interactive_mode;
    // Needs ApplyCluster to have filled config already. Without provide_cluster_info the member
    // keeps its default.
    if (u.exec->provide_cluster_info) p.cluster = ExecClusterInfo(s, config);
    config.exec = std::move(p);
  }
  // Comes last so that it sees the final token, including one read from a file.
  if (auto check = transport::CheckHeaderValues(config.bearer_token, config.impersonate); !check)
    return errors::Fail(errors::Wrap(owner, check.error()));
  return {};
}

// Inside a pod the service account stands in for the kubeconfig; the flags that make sense
// there still apply.
errors::Status ApplyInClusterOverrides(const Overrides& o, transport::TransportConfig& config) {
  // The path goes together with the service account's token; left in place, it would still name
  // the source of the token just replaced.
  if (!o.token.empty()) {
    config.bearer_token = o.token;
    config.bearer_token_file.clear();
  }
  if (!o.tls_server_name.empty()) config.tls.server_name = o.tls_server_name;
  // Replaces the service account's roots instead of adding to them, and only after the new ones
  // have passed the check.
  if (!o.certificate_authority.empty()) {
    auto ca = fs::Read(o.certificate_authority, kMaxCredentialFileBytes);
    if (!ca) return errors::Fail(errors::Wrap("unable to read the certificate authority", ca.error()));
    if (auto check = transport::CheckCertificates(*ca); !check) {
      return errors::Fail(errors::Wrap("unable to load root certificates", check.error()));
    }
    config.tls.ca_data = std::move(*ca);
  }
  return {};
}

}  // namespace

errors::Result<std::chrono::milliseconds> ParseRequestTimeout(const std::string& text) {
  auto invalid = [] {
    return errors::Fail(
        "Invalid timeout value. Timeout must be a single integer in seconds, or an integer followed by a "
        "corresponding time unit (e.g. 1s | 2m | 3h)");
  };
  // Every limit must fit a signed count of nanoseconds: beyond that it would wrap, to a limit of
  // milliseconds or to one already past.
  constexpr auto kMax = std::chrono::nanoseconds::max();
  std::chrono::nanoseconds d{0};
  // Bare digits are seconds, so "30" means 30 s; anything else, the empty string included, goes to
  // the duration parser.
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
    // Twelve digits at most keep std::stoll from throwing for a number out of range; the real
    // bound is the next check, which accepts 9223372036 seconds and refuses 9223372037.
    if (text.size() > 12) return invalid();
    const long long seconds = std::stoll(text);
    if (seconds > std::chrono::duration_cast<std::chrono::seconds>(kMax).count()) return invalid();
    d = std::chrono::seconds(seconds);
  } else {
    auto parsed = text::ParseDuration(text);
    if (!parsed) return invalid();
    d = *parsed;
  }
  // A limit below zero is none at all; one below a millisecond still is one.
  if (d <= std::chrono::nanoseconds(0)) return std::chrono::milliseconds(0);
  // Rounded up, but not past the last millisecond that still fits in nanoseconds.
  return std::min(std::chrono::ceil<std::chrono::milliseconds>(d), std::chrono::floor<std::chrono::milliseconds>(kMax));
}

ClientConfigLoader::ClientConfigLoader(boundary::Environment env, Overrides overrides)
    : env_(std::move(env)), overrides_(std::move(overrides)) {}

const errors::Result<loading::LoadedConfig>& ClientConfigLoader::Load() {
  // An empty optional means "not tried yet", while a failed load fills it too. A loader that met a
  // broken file therefore keeps giving that error even after the file is mended.
  if (!loaded_) loaded_ = loading::LoadKubeconfigs(env_, overrides_.kubeconfig);
  return *loaded_;
}

errors::Result<SelectedContext> ClientConfigLoader::Selection() {
  const auto& loaded = Load();
  if (!loaded) return errors::Fail(loaded.error());
  auto selected = SelectCurrentContext(*loaded, overrides_, env_);
  // The selection's error is a wrapper: the message is in its inner error, beside the empty_config
  // flag that ClientConfig and Namespace look at.
  if (!selected) return errors::Fail(selected.error().error);
  return *selected;
}

errors::Result<loading::Config> ClientConfigLoader::RawConfig() {
  // No context is selected here, so a kubeconfig whose current context is missing or faulty can
  // still be had.
  const auto& loaded = Load();
  if (!loaded) return errors::Fail(loaded.error());
  return loaded->config;
}

errors::Result<rest::RESTConfig> ClientConfigLoader::ClientConfig() {
  const auto& loaded = Load();
  if (!loaded) return errors::Fail(loaded.error());
  // Parsed before the context is chosen, so a bad timeout fails the same way for a kubeconfig and
  // for a pod.
  auto timeout = ParseRequestTimeout(overrides_.request_timeout);
  if (!timeout) return errors::Fail(timeout.error());
  auto selected = SelectCurrentContext(*loaded, overrides_, env_);
  if (!selected) {
    // The pod is a substitute for an empty configuration, not for a faulty one: a current context
    // that does not exist stays an error inside a pod as well.
    if (selected.error().empty_config && InClusterPossible(env_)) {
      auto config = InClusterConfig(env_);
      if (!config) return config;
      if (auto s = ApplyInClusterOverrides(overrides_, config->transport); !s) return errors::Fail(s.error());
      config->transport.request_timeout = *timeout;
      return config;
    }
    return errors::Fail(selected.error().error);
  }
  rest::RESTConfig config;
  config.transport.request_timeout = *timeout;
  config.transport.proxy_env = transport::ProxyEnvironment::From(env_);
  if (auto s = ApplyCluster(*selected, config.transport); !s) return errors::Fail(s.error());
  // Credentials and impersonation only travel over TLS, never over plain HTTP.
  if (rest::ServerBaseURL(config).starts_with("https://")) {
    if (auto s = ApplyUser(*selected, config.transport); !s) return errors::Fail(s.error());
  } else if (HasCredentials(selected->user)) {
    // This is still a success. The configuration carries no credentials but records whose were
    // held back; a user who had none leaves the field untouched.
    config.withheld_credentials_of = selected->user_name;
  }
  return config;
}

errors::Result<std::string> ClientConfigLoader::Namespace() {
  // Answered before Load, so the files are not even read.
  if (!overrides_.namespace_.empty()) return overrides_.namespace_;
  const auto& loaded = Load();
  if (!loaded) return errors::Fail(loaded.error());
  auto selected = SelectCurrentContext(*loaded, overrides_, env_);
  if (!selected) {
    if (selected.error().empty_config && InClusterPossible(env_)) return InClusterNamespace(env_);
    return errors::Fail(selected.error().error);
  }
  // A context that spells out "default" returns here and is not replaced by the pod's namespace.
  if (!selected->context.namespace_.empty()) return selected->context.namespace_;
  if (InClusterPossible(env_)) return InClusterNamespace(env_);
  return std::string("default");
}

}  // namespace orx::kube::client
