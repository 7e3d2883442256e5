/*
 * Turns a pod's environment variables and service-account directory into a REST configuration.
 * InClusterPossible tests the conditions without opening a file, while InClusterConfig reads the
 * token and can still fail. InClusterNamespace works on its own and cannot fail, since it ends in
 * a fixed default.
 */
#include "platform/kube/client/in_cluster.h"

#include <sys/stat.h>

#include "platform/fs/files.h"
#include "platform/kube/transport/tls_material.h"
#include "platform/net/url.h"
#include "platform/text/unicode.h"

namespace orx::kube::client {

namespace {

constexpr std::size_t kMaxSecretFileBytes = 1 << 20;

std::string TokenPath(const boundary::Environment& env) { return env.service_account_dir() + "/token"; }

}  // namespace

bool InClusterPossible(const boundary::Environment& env) {
  struct stat st {};
  // stat follows symbolic links, so a linked token file counts, while a directory of that name
  // does not.
  return !env.Get("KUBERNETES_SERVICE_HOST").empty() && !env.Get("KUBERNETES_SERVICE_PORT").empty() &&
         ::stat(TokenPath(env).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

errors::Result<rest::RESTConfig> InClusterConfig(const boundary::Environment& env) {
  std::string host = env.Get("KUBERNETES_SERVICE_HOST");
  std::string port = env.Get("KUBERNETES_SERVICE_PORT");
  if (host.empty() || port.empty()) {
    return errors::Fail(
        "unable to load in-cluster configuration, KUBERNETES_SERVICE_HOST and KUBERNETES_SERVICE_PORT must be defined");
  }
  // An unreadable token fails the whole configuration, unlike the CA below, which is optional.
  auto token = fs::Read(TokenPath(env), kMaxSecretFileBytes);
  if (!token) return errors::Fail(token.error());
  rest::RESTConfig config;
  // An IPv6 host needs brackets in a URL, or its colons would run into the port's.
  config.transport.host = "https://" + net::BracketIPv6(host) + ":" + port;
  config.transport.bearer_token = text::TrimSpace(*token);
  config.transport.bearer_token_file = TokenPath(env);
  if (auto ca = fs::Read(env.service_account_dir() + "/ca.crt", kMaxSecretFileBytes);
      ca && transport::CheckCertificates(*ca)) {
    config.transport.tls.ca_data = std::move(*ca);
  }
  config.transport.proxy_env = transport::ProxyEnvironment::From(env);
  return config;
}

std::string InClusterNamespace(const boundary::Environment& env) {
  if (auto ns = env.Get("POD_NAMESPACE"); !ns.empty()) return ns;
  if (auto data = fs::Read(env.service_account_dir() + "/namespace", kMaxSecretFileBytes)) {
    // A namespace file holding only white space counts as absent.
    if (auto ns = text::TrimSpace(*data); !ns.empty()) return ns;
  }
  return "default";
}

}  // namespace orx::kube::client
