#include "cmd/plugin/vm/console_url.h"

#include <fmt/format.h>

#include "cmd/plugin/vm/browser.h"
#include "cmd/plugin/vm/console_result.h"
#include "platform/net/dial.h"
#include "platform/text/quote.h"
#include "platform/text/time.h"
#include "runtime/log/log.h"

namespace orx::vm {

std::string LastPathElement(const std::string& path) {
  if (path.empty()) return ".";
  auto end = path.find_last_not_of('/');
  if (end == std::string::npos) return "/";
  auto trimmed = path.substr(0, end + 1);
  auto slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

errors::Result<std::string> WebConsolePageURL(const ClusterConnection& cluster, const std::string& uid,
                                              const net::Url& console_url, const std::string& proxy_addr,
                                              bool via_proxy) {
  std::string host;
  if (!proxy_addr.empty()) {
    // The cluster names this host; refusing anything but host[:port] keeps it from choosing the
    // path, query or credentials of the URL the user opens.
    if (!net::IsHostPort(proxy_addr)) {
      return errors::Fail(
          fmt::format("proxyAddr {} of the WebConsoleRequest is not a host or host:port", text::Quote(proxy_addr)));
    }
    host = proxy_addr;
  } else {
    host = net::BracketIPv6(cluster.api_server_addr);
  }
  std::vector<std::pair<std::string, std::string>> query = {
      {"namespace", cluster.namespace_name},
      {"uuid", uid},
      {"host", console_url.Hostname()},
      {"port", console_url.Port()},
      {"ticket", LastPathElement(console_url.path)},
  };
  if (via_proxy) query.emplace_back("via", "proxy");
  return fmt::format("https://{}/vm/web-console?{}", host, net::EncodeQuery(std::move(query)));
}

errors::Result<std::string> ConsolePageURL(const ClusterConnection& cluster, const std::string& uid,
                                           const net::Url& console_url,
                                           const api::v1alpha2::VirtualMachineWebConsoleRequestStatus& status) {
  bool via_proxy = false;
  if (auto probe = net::ProbeTcp(console_url.Hostname(), console_url.Port(), dialHVXHostTimeout); !probe) {
    log::V(4)->Error(probe.error(), "Failed to connect to the HVX host, adding proxy query in the returned URL");
    via_proxy = true;
  }
  if (!status.proxy_addr.empty()) {
    log::V(5)->Outputf("Using proxyAddr set in the webconsolerequest CR");
  } else {
    log::V(5)->Outputf("Using apiServerAddr set in the current kubeconfig context");
  }
  return WebConsolePageURL(cluster, uid, console_url, status.proxy_addr, via_proxy);
}

errors::Status printWebConsoleURL(const RunContext& ctx, const ConsoleResult& result) {
  if (ctx.output.empty()) {
    log::Outputf("WebConsole URL: {}", result.url);
  } else if (auto written = WriteConsoleResult(ctx, result); !written) {
    return written;
  }
  const text::TimePoint now(ctx.process.now());
  if (!ctx.short_output && result.expiry) {
    log::Outputf("This URL is for one-time use and will expire at {} (in about {})\n",
                 text::FormatRFC3339Local(*result.expiry),
                 text::FormatSeconds(text::RoundedSecondsBetween(now, *result.expiry)));
  }
  if (result.expiry && *result.expiry <= now) {
    log::PackageLogger().Warning("The URL has already expired: the cluster's clock may be off; run the command again");
  }
  if (ctx.open_url) OpenInBrowser(ctx.process.env, result.url);
  return {};
}

}  // namespace orx::vm
