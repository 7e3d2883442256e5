// A TCP reachability probe with a time limit that covers name resolution and connecting.
#pragma once

#include <chrono>
#include <string>

#include "platform/errors/error.h"

namespace orx::net {

// Connects to host:port and closes the connection at once; nothing is sent. The host may be a
// name, an IPv4 address or an IPv6 address (bare). Fails on an empty or non-numeric port, one
// outside 1..65535, a refusal, or when the limit passes first.
errors::Status ProbeTcp(const std::string& host, const std::string& port, std::chrono::milliseconds limit);

}  // namespace orx::net
