// The last step of the console-request road: the page URL on the cluster's web console that the
// user opens, built from the decrypted console URL, and its expiry line.
#pragma once

#include <chrono>
#include <string>

#include "api/v1alpha2/web_console_request.h"
#include "cmd/plugin/vm/console_result_data.h"
#include "cmd/plugin/vm/kube_setup.h"
#include "cmd/plugin/vm/run_context.h"
#include "platform/errors/error.h"
#include "platform/net/url.h"

namespace orx::vm {

// The last element of a decoded path: trailing slashes dropped, then what follows the last
// slash; "" gives "." and a path of slashes only gives "/".
std::string LastPathElement(const std::string& path);

// How long the probe of the console host may take.
inline constexpr std::chrono::seconds dialHVXHostTimeout{5};

// "https://HOST/vm/web-console?host=..&namespace=..&port=..&ticket=..&uuid=..[&via=proxy]".
// HOST is proxy_addr when set, which must be a plain host or host:port, else the API server's
// host of `cluster` (bracketed when it is an IPv6 literal); the namespace is the cluster's.
errors::Result<std::string> WebConsolePageURL(const ClusterConnection& cluster, const std::string& uid,
                                              const net::Url& console_url, const std::string& proxy_addr,
                                              bool via_proxy);

// The page URL for the answer `status` to request `uid`: probes the console host, and adds
// via=proxy when it cannot be reached. Fails only when the answer's proxy address is not a plain
// host or host:port.
errors::Result<std::string> ConsolePageURL(const ClusterConnection& cluster, const std::string& uid,
                                           const net::Url& console_url,
                                           const api::v1alpha2::VirtualMachineWebConsoleRequestStatus& status);

// Prints "WebConsole URL: ..." (or the result in -o's format) and, unless --short, the expiry
// line, reckoned by the process's clock; opens the URL for --open.
errors::Status printWebConsoleURL(const RunContext& ctx, const ConsoleResult& result);

}  // namespace orx::vm
