#include "cmd/plugin/vm/console_url.h"

#include <fmt/format.h>

#include "cmd/plugin/vm/browser.h"
#include "cmd/plugin/vm/console_result.h"
#include "cmd/plugin/vm/wait_progress.h"
#include "platform/net/dial.h"
#include "platform/text/quote.h"
#include "platform/text/time.h"
#include "runtime/log/log.h"

namespace orx::vm {

std::string lastPathElement(const std::string& path) {
  if (path.empty()) return ".";
  auto end = path.find_last_not_of('/');
  if (end == std::string::npos) return "/";
  auto trimmed = path.substr(0, end + 1);
  auto slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

errors::Result<std::string> webConsolePageURL(const ClusterConnection& cluster, const std::string& uid,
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
      {"ticket", lastPathElement(console_url.path)},
  };
  if (via_proxy) query.emplace_back("via", "proxy");
  return fmt::format("https://{}/vm/web-console?{}", host, net::EncodeQuery(std::move(query)));
}

errors::Status printWebConsoleURL(RunContext& ctx, const std::string& uid, const net::Url& console_url,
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
  auto url = webConsolePageURL(ctx.cluster, uid, console_url, status.proxy_addr, via_proxy);
  if (!url) return errors::Fail(url.error());
  if (ctx.spinner != nullptr) ctx.spinner->Stop();
  ctx.result.url = *url;
  ctx.result.expiry = status.expiry_time;
  ctx.result.road = kRoadConsoleRequest;
  if (ctx.output.empty()) {
    log::Outputf("WebConsole URL: {}", *url);
  } else if (auto written = writeConsoleResult(ctx); !written) {
    return written;
  }
  auto now = text::TimePoint::Now();
  if (!ctx.short_output && status.expiry_time) {
    log::Outputf("This URL is for one-time use and will expire at {} (in about {})\n",
                 text::FormatRFC3339Local(*status.expiry_time),
                 text::FormatSeconds(text::RoundedSecondsBetween(now, *status.expiry_time)));
  }
  if (status.expiry_time && *status.expiry_time <= now) {
    log::PackageLogger().Warning("The URL has already expired: the cluster's clock may be off; run the command again");
  }
  if (ctx.open_url) openInBrowser(*url);
  return {};
}

}  // namespace orx::vm
