// A simulated distance between the server and its clients: each TLS handshake and each request
// waits a fixed time before it is answered, as if one network round trip lay in between. A client
// that overlaps its own work with the network sees the difference; loopback alone hides it.
// The handshake is also where each new connection is noted, so that tests can count them.
#pragma once

#include <httplib.h>

#include <chrono>

#include "tools/devcluster/request_log.h"

namespace orx::devcluster {

struct HandshakeHooks {
  std::chrono::milliseconds delay{0};
  AppendLog* connections = nullptr;  // gets the client's port of each new TLS connection
};

// Runs the hooks once per TLS connection of `server`, before its hello is answered; `hooks` must
// outlive the server.
void InstallHandshakeHooks(httplib::SSLServer& server, const HandshakeHooks& hooks);
// Waits `delay` on the calling thread (a request's handler).
void DelayAnswer(std::chrono::milliseconds delay);

}  // namespace orx::devcluster
