// A simulated distance between the server and its clients: each TLS handshake and each request
// waits a fixed time before it is answered, as if one network round trip lay in between. A client
// that overlaps its own work with the network sees the difference; loopback alone hides it.
#pragma once

#include <httplib.h>

#include <chrono>

namespace orx::devcluster {

// Delays every handshake of `server` by `delay`; `delay` must outlive the server.
void DelayHandshakes(httplib::SSLServer& server, const std::chrono::milliseconds& delay);
// Waits `delay` on the calling thread (a request's handler).
void DelayAnswer(std::chrono::milliseconds delay);

}  // namespace orx::devcluster
