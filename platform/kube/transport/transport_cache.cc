#include "platform/kube/transport/transport_cache.h"

#include <openssl/evp.h>

#include <map>
#include <nlohmann/json.hpp>

namespace orx::kube::transport {

namespace {

// A digest of everything that shapes a Transport; the secrets in it are not kept in the clear.
std::string Fingerprint(const RESTConfig& c, const loading::Environment& env) {
  nlohmann::json exec = nullptr;
  if (c.exec) {
    nlohmann::json vars = nlohmann::json::array();
    for (const auto& v : c.exec->env) vars.push_back({v.name, v.value});
    exec = {c.exec->command, c.exec->args, vars, c.exec->api_version, c.exec->interactive_mode, c.exec->cluster,
            c.exec->timeout.count()};
  }
  nlohmann::json doc = {c.host,
                        {c.tls.insecure, c.tls.server_name, c.tls.ca_data, c.tls.cert_data, c.tls.key_data},
                        c.bearer_token,
                        c.bearer_token_file,
                        c.username,
                        c.password,
                        {c.impersonate.user, c.impersonate.uid, c.impersonate.groups, c.impersonate.extra},
                        exec,
                        c.proxy_url,
                        {c.proxy_env.https_proxy, c.proxy_env.http_proxy, c.proxy_env.no_proxy},
                        c.disable_compression,
                        c.user_agent,
                        c.connect_timeout.count(),
                        c.stall_timeout.count(),
                        env.All(),
                        env.service_account_dir()};
  std::string text = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<char*>(digest), size);
}

std::map<std::string, std::weak_ptr<Transport>>& Live() {
  static std::map<std::string, std::weak_ptr<Transport>> live;
  return live;
}

}  // namespace

errors::Result<std::shared_ptr<Transport>> SharedTransport(const RESTConfig& config, const loading::Environment& env) {
  auto& live = Live();
  std::erase_if(live, [](const auto& entry) { return entry.second.expired(); });
  std::string key = Fingerprint(config, env);
  if (auto it = live.find(key); it != live.end()) return it->second.lock();
  auto transport = Transport::New(config, env);
  if (!transport) return transport;
  live[key] = *transport;
  return transport;
}

}  // namespace orx::kube::transport
