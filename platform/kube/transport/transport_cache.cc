#include "platform/kube/transport/transport_cache.h"

#include <openssl/evp.h>

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

namespace orx::kube::transport {

namespace {

// The fields of a configuration as bytes, each with its length in front, so that no two different
// sequences of fields give the same text. Binary members (certificates, keys) go in unchanged.
class FieldWriter {
 public:
  FieldWriter& Add(std::string_view bytes) {
    const std::uint64_t size = bytes.size();
    text_.append(reinterpret_cast<const char*>(&size), sizeof size);
    text_.append(bytes);
    return *this;
  }
  FieldWriter& Add(long long number) { return Add(std::to_string(number)); }
  FieldWriter& Add(bool flag) { return Add(std::string_view(flag ? "1" : "0")); }
  FieldWriter& Add(const std::vector<std::string>& list) {
    Add(static_cast<long long>(list.size()));
    for (const auto& item : list) Add(std::string_view(item));
    return *this;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// A digest of everything that shapes a Transport; the secrets in it are not kept in the clear.
std::string Fingerprint(const TransportConfig& c, const boundary::Environment& env) {
  FieldWriter f;
  f.Add(c.host).Add(c.tls.insecure).Add(c.tls.server_name).Add(c.tls.ca_data).Add(c.tls.cert_data).Add(c.tls.key_data);
  f.Add(c.bearer_token).Add(c.bearer_token_file).Add(c.username).Add(c.password);
  f.Add(c.impersonate.user).Add(c.impersonate.uid).Add(c.impersonate.groups);
  f.Add(static_cast<long long>(c.impersonate.extra.size()));
  for (const auto& [key, values] : c.impersonate.extra) f.Add(key).Add(values);
  f.Add(c.exec.has_value());
  if (c.exec) {
    f.Add(c.exec->command).Add(c.exec->args).Add(static_cast<long long>(c.exec->env.size()));
    for (const auto& v : c.exec->env) f.Add(v.name).Add(v.value);
    f.Add(c.exec->api_version)
        .Add(c.exec->install_hint)
        .Add(c.exec->interactive_mode)
        .Add(static_cast<long long>(c.exec->timeout.count()));
    // Built by the loader from texts of the kubeconfig; binary members in it are Base64.
    f.Add(c.exec->cluster.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  f.Add(c.proxy_url).Add(c.proxy_env.https_proxy).Add(c.proxy_env.http_proxy).Add(c.proxy_env.no_proxy);
  f.Add(c.disable_compression).Add(c.user_agent);
  f.Add(static_cast<long long>(c.connect_timeout.count())).Add(static_cast<long long>(c.stall_timeout.count()));
  f.Add(static_cast<long long>(c.request_time_limit.count())).Add(static_cast<long long>(c.request_timeout.count()));
  // Which hooks, not what they do: a live Transport holds its hooks, so no other object can have
  // their address while it can be found here.
  f.Add(static_cast<long long>(reinterpret_cast<std::uintptr_t>(c.hooks.get())));
  f.Add(env.All()).Add(env.service_account_dir());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(f.text().data(), f.text().size(), digest, &size, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<char*>(digest), size);
}

std::map<std::string, std::weak_ptr<Transport>>& Live() {
  static std::map<std::string, std::weak_ptr<Transport>> live;
  return live;
}

}  // namespace

errors::Result<std::shared_ptr<Transport>> SharedTransport(const TransportConfig& config,
                                                           const boundary::Environment& env) {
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
