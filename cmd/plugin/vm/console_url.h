// The URL the user opens, and its printing, for both roads: on the console-request road the page
// on the cluster's web console, built from the decrypted console URL, and its expiry line; on the
// portal road the portal's remote-console page.
//
// -o/--output prints the result for scripts instead. "url" is the URL and a line feed; "name"
// (kubectl mode) the created request as kubectl names it,
// "virtualmachinewebconsolerequest.GROUP/NAME"; "json" and "yaml" are one object of stable shape:
//
//   {"url": "https://...", "expiry": "2025-01-31T13:05:09Z", "road": "console-request",
//    "machine": {"name": "web-1", "namespace": "prod"},
//    "request": {"name": "web-1-x7k2p", "namespace": "prod"}}
//
// On the portal road "road" is "portal", and "expiry" and "request" are null. Nothing else, no
// key and no ticket beyond the URL's own, is in it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "cmd/plugin/vm/cluster_connection.h"
#include "cmd/plugin/vm/run_context.h"
#include "platform/errors/error.h"
#include "platform/net/url.h"
#include "platform/text/time.h"

namespace orx::vm {

inline constexpr const char* kRoadConsoleRequest = "console-request";
inline constexpr const char* kRoadPortal = "portal";

// What web-console found out.
struct ConsoleResult {
  std::string url;
  std::optional<text::TimePoint> expiry;
  std::string road;
  std::string machine_name;
  std::string machine_namespace;
  std::string request_name;  // empty on the portal road
  std::string request_namespace;
};

// The last element of a decoded path: trailing slashes dropped, then what follows the last
// slash; "" gives "." and a path of slashes only gives "/".
std::string LastPathElement(const std::string& path);

// How long the probe of the console host may take.
inline constexpr std::chrono::seconds dialHVXHostTimeout{5};

// Whether the console host of `console_url` takes a TCP connection within dialHVXHostTimeout;
// nothing is sent over it. One that does not is reached through the proxy (via=proxy), and why
// is said at the failure detail verbosity.
bool ConsoleHostReachable(const net::Url& console_url);

// "https://HOST/vm/web-console?host=..&namespace=..&port=..&ticket=..&uuid=..[&via=proxy]" for
// request `uid`. HOST is proxy_addr when set, which must be a plain host or host:port, else the
// API server's host of `cluster` (bracketed when it is an IPv6 literal); the namespace is the
// cluster's. Fails only when proxy_addr is neither.
errors::Result<std::string> WebConsolePageURL(const ClusterConnection& cluster, const std::string& uid,
                                              const net::Url& console_url, const std::string& proxy_addr,
                                              bool via_proxy);

// "https://HOST/automation/#/machines/remote-console/PROJECT/NAMESPACE/NAME" on the API server's
// host of `cluster`; each value is one path segment.
std::string PortalPageURL(const ClusterConnection& cluster, const std::string& project, const std::string& name);

// The formats -o takes: url, json and yaml, and in kubectl mode also kubectl's "name".
std::vector<std::string> ResultFormats(bool kubectl_mode);
// The result in the format ("url", "name", "json" or "yaml"), ending with a line feed.
std::string FormatConsoleResult(const ConsoleResult& result, const std::string& format);

// Prints "WebConsole URL: ..." (or the result in -o's format) and, for a URL that expires and
// unless --short, the expiry line, reckoned by the process's clock; opens the URL for --open.
// Fails only when -o's result cannot be written.
errors::Status printWebConsoleURL(const RunContext& ctx, const ConsoleResult& result);

}  // namespace orx::vm
