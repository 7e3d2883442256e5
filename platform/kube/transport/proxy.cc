#include "platform/kube/transport/proxy.h"

#include <arpa/inet.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "platform/kube/transport/redact.h"
#include "platform/net/url.h"
#include "platform/text/ascii.h"
#include "platform/text/quote.h"

namespace orx::kube::transport {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// An address as 16 bytes; IPv4 in the IPv4-mapped IPv6 form, as the standard client compares them.
using Address = std::array<unsigned char, 16>;

std::optional<Address> ParseIP(std::string_view text) {
  std::string s(text);
  Address a{};
  in_addr v4{};
  if (inet_pton(AF_INET, s.c_str(), &v4) == 1) {
    a[10] = a[11] = 0xff;
    std::memcpy(&a[12], &v4, 4);
    return a;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, s.c_str(), &v6) == 1) {
    std::memcpy(a.data(), &v6, 16);
    return a;
  }
  return std::nullopt;
}

bool IsV4(const Address& a) {
  static const Address prefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  return std::equal(a.begin(), a.begin() + 12, prefix.begin());
}

bool IsLoopback(const Address& a) {
  if (IsV4(a)) return a[12] == 127;
  static const Address v6loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return a == v6loopback;
}

bool InCIDR(const Address& ip, std::string_view cidr) {
  auto slash = cidr.find('/');
  auto base = ParseIP(cidr.substr(0, slash));
  if (!base) return false;
  std::string bits_text(cidr.substr(slash + 1));
  if (bits_text.empty() || !std::all_of(bits_text.begin(), bits_text.end(), text::IsDigit) || bits_text.size() > 3)
    return false;
  int bits = std::stoi(bits_text);
  bool v4 = IsV4(*base);
  if (v4 != IsV4(ip)) return false;
  if (v4) bits += 96;
  if (bits > 128) return false;
  for (int i = 0; i < 16 && bits > 0; ++i, bits -= 8) {
    unsigned char mask = bits >= 8 ? 0xff : static_cast<unsigned char>(0xff << (8 - bits));
    if ((ip[static_cast<std::size_t>(i)] & mask) != ((*base)[static_cast<std::size_t>(i)] & mask)) return false;
  }
  return true;
}

// Splits "host:port", "[v6]:port", "v6" or "host" into host (no brackets) and port.
std::pair<std::string, std::string> SplitEntry(std::string_view entry) {
  if (!entry.empty() && entry.front() == '[') {
    auto close = entry.find(']');
    if (close == std::string_view::npos) return {std::string(entry), ""};
    std::string_view rest = entry.substr(close + 1);
    return {std::string(entry.substr(1, close - 1)), rest.starts_with(":") ? std::string(rest.substr(1)) : ""};
  }
  if (std::count(entry.begin(), entry.end(), ':') == 1) {
    auto colon = entry.find(':');
    return {std::string(entry.substr(0, colon)), std::string(entry.substr(colon + 1))};
  }
  return {std::string(entry), ""};
}

// True when NO_PROXY exempts host:port from the proxy.
bool Exempt(const std::string& no_proxy, const std::string& host, const std::string& port) {
  auto ip = ParseIP(host);
  std::size_t start = 0;
  while (start <= no_proxy.size()) {
    std::size_t end = no_proxy.find(',', start);
    if (end == std::string::npos) end = no_proxy.size();
    std::string entry = Lower(Trim(std::string_view(no_proxy).substr(start, end - start)));
    start = end + 1;
    if (entry.empty()) continue;
    if (entry == "*") return true;
    if (entry.find('/') != std::string::npos) {
      if (ip && InCIDR(*ip, entry)) return true;
      continue;
    }
    auto [entry_host, entry_port] = SplitEntry(entry);
    if (!entry_port.empty() && entry_port != port) continue;
    if (auto entry_ip = ParseIP(entry_host)) {
      if (ip && *ip == *entry_ip) return true;
      continue;
    }
    if (entry_host.starts_with("*.")) entry_host.erase(0, 1);
    if (entry_host.empty() || entry_host == ".") continue;
    bool match_exact = entry_host.front() != '.';
    std::string suffix = match_exact ? "." + entry_host : entry_host;
    if (host.ends_with(suffix) || (match_exact && host == entry_host)) return true;
  }
  return false;
}

// The form curl takes: socks5 resolves names at the proxy, as the standard client's dialer does.
std::string CurlProxy(const net::Url& url, std::string_view raw) {
  auto rest = raw.substr(raw.find("://") + 3);
  std::string scheme = url.scheme == "socks5" ? "socks5h" : url.scheme;
  return scheme + "://" + std::string(rest);
}

errors::Result<std::string> FromEnvironmentValue(const std::string& value) {
  auto url = net::ParseUrl(value);
  std::string raw = value;
  if (!url || (url->scheme != "http" && url->scheme != "https" && url->scheme != "socks5") || url->host.empty()) {
    // A bare "host:port" means an HTTP proxy.
    auto with_scheme = net::ParseUrl("http://" + value);
    if (!with_scheme || with_scheme->host.empty()) {
      return errors::Fail(
          RedactURLCredentials(fmt::format("invalid proxy address {}", text::Quote("http://" + value))));
    }
    url = std::move(with_scheme);
    raw = "http://" + value;
  }
  return CurlProxy(*url, raw);
}

}  // namespace

ProxyEnvironment ProxyEnvironment::From(const boundary::Environment& env) {
  return {env.GetAny({"HTTPS_PROXY", "https_proxy"}), env.GetAny({"HTTP_PROXY", "http_proxy"}),
          env.GetAny({"NO_PROXY", "no_proxy"})};
}

errors::Status ValidateProxyURL(std::string_view text) {
  auto url = net::ParseUrl(text);
  if (!url) return errors::Fail(RedactURLCredentials(fmt::format("could not parse {}", text::Quote(text))));
  if (url->scheme != "http" && url->scheme != "https" && url->scheme != "socks5") {
    return errors::Fail(fmt::format("unsupported scheme {}, must be http, https, or socks5", text::Quote(url->scheme)));
  }
  if (url->host.empty()) return errors::Fail("the proxy URL names no host");
  return {};
}

errors::Result<std::string> SelectProxy(std::string_view server_url, std::string_view cluster_proxy_url,
                                        const ProxyEnvironment& env) {
  if (!cluster_proxy_url.empty()) {
    if (auto s = ValidateProxyURL(cluster_proxy_url); !s) return errors::Fail(s.error());
    return CurlProxy(*net::ParseUrl(cluster_proxy_url), cluster_proxy_url);
  }
  auto target = net::ParseUrl(server_url);
  if (!target) return errors::Fail(target.error());
  const std::string& value = target->scheme == "https" ? env.https_proxy : env.http_proxy;
  if (value.empty()) return std::string();
  std::string host = Lower(target->Hostname());
  std::string port = target->Port();
  if (port.empty()) port = target->scheme == "https" ? "443" : "80";
  if (host == "localhost") return std::string();
  if (auto ip = ParseIP(host); ip && IsLoopback(*ip)) return std::string();
  if (Exempt(env.no_proxy, host, port)) return std::string();
  return FromEnvironmentValue(value);
}

}  // namespace orx::kube::transport
