#include "cmd/plugin/vm/console_url.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "api/v1alpha2/group_version.h"
#include "cmd/plugin/vm/browser.h"
#include "cmd/plugin/vm/verbosity.h"
#include "platform/net/dial.h"
#include "platform/text/json.h"
#include "platform/text/quote.h"
#include "platform/yaml/emit.h"
#include "runtime/component/outputwriter_yaml.h"
#include "runtime/log/log.h"
#include "runtime/log/terminal.h"

namespace orx::vm {
namespace {

// One segment of the portal's page path. Percent-escaping keeps a name from adding segments, a
// query or a fragment; a whole "." or ".." is escaped too, so that it cannot climb a level.
std::string PortalSegment(const std::string& value) {
  if (value == "." || value == "..") return value == "." ? "%2E" : "%2E%2E";
  return net::PathEscape(value);
}

nlohmann::ordered_json NameAndNamespace(const std::string& name, const std::string& ns) {
  return {{"name", name}, {"namespace", ns}};
}

// Writes `result` on the process's standard output in ctx.output's format; fails when it cannot
// be written.
errors::Status WriteConsoleResult(const RunContext& ctx, const ConsoleResult& result) {
  if (int err = log::WriteTerminal(ctx.process.out.fd, FormatConsoleResult(result, ctx.output))) {
    return errors::Fail(errors::FromErrno("Failed to write to standard output", err));
  }
  return {};
}

}  // namespace

std::string LastPathElement(const std::string& path) {
  if (path.empty()) return ".";
  auto end = path.find_last_not_of('/');
  if (end == std::string::npos) return "/";
  auto trimmed = path.substr(0, end + 1);
  auto slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

bool ConsoleHostReachable(const net::Url& console_url) {
  auto probe = net::ProbeTcp(console_url.Hostname(), console_url.Port(), dialHVXHostTimeout);
  if (!probe) {
    log::V(kFailureDetailLevel)
        ->Error(probe.error(), "Failed to connect to the HVX host, adding proxy query in the returned URL");
  }
  return probe.has_value();
}

errors::Result<std::string> WebConsolePageURL(const ClusterConnection& cluster, const std::string& uid,
                                              const net::Url& console_url, const std::string& proxy_addr,
                                              bool via_proxy) {
  std::string host;
  if (!proxy_addr.empty()) {
    log::V(kDetailLevel)->Outputf("Using proxyAddr set in the webconsolerequest CR");
    // The cluster names this host; refusing anything but host[:port] keeps it from choosing the
    // path, query or credentials of the URL the user opens.
    if (!net::IsHostPort(proxy_addr)) {
      return errors::Fail(
          fmt::format("proxyAddr {} of the WebConsoleRequest is not a host or host:port", text::Quote(proxy_addr)));
    }
    host = proxy_addr;
  } else {
    log::V(kDetailLevel)->Outputf("Using apiServerAddr set in the current kubeconfig context");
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

std::string PortalPageURL(const ClusterConnection& cluster, const std::string& project, const std::string& name) {
  return fmt::format("https://{}/automation/#/machines/remote-console/{}/{}/{}",
                     net::BracketIPv6(cluster.api_server_addr), PortalSegment(project),
                     PortalSegment(cluster.namespace_name), PortalSegment(name));
}

std::vector<std::string> ResultFormats(bool kubectl_mode) {
  // As kubectl's plugin also kubectl's "name", which scripts feed to other kubectl commands.
  if (kubectl_mode) return {"url", "json", "yaml", "name"};
  return {"url", "json", "yaml"};
}

std::string FormatConsoleResult(const ConsoleResult& r, const std::string& format) {
  if (format == "url") return r.url + "\n";
  if (format == "name") {
    return "virtualmachinewebconsolerequest." + api::v1alpha2::vmAPIGroup + "/" + r.request_name + "\n";
  }
  nlohmann::ordered_json object = {
      {"url", r.url},
      {"expiry", r.expiry ? nlohmann::ordered_json(text::FormatRFC3339UTC(*r.expiry)) : nlohmann::ordered_json()},
      {"road", r.road},
      {"machine", NameAndNamespace(r.machine_name, r.machine_namespace)},
      {"request",
       r.request_name.empty() ? nlohmann::ordered_json() : NameAndNamespace(r.request_name, r.request_namespace)},
  };
  if (format == "json") return text::JsonIndent(object) + "\n";
  yaml::EmitOptions options;
  options.null_text = "null";
  // A reader must get texts back as texts: the expiry would read as a timestamp, and a name
  // of digits as a number.
  options.must_quote = [](std::string_view s) {
    return component::YamlNeedsQuotes(s) || (!s.empty() && s.front() >= '0' && s.front() <= '9');
  };
  return yaml::Emit(object, options);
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
