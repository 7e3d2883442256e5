#include "tools/devcluster/latency.h"

#include <openssl/ssl.h>

#include <thread>

namespace orx::devcluster {
namespace {

// Runs on the worker thread that accepts the connection, once per ClientHello.
int WaitBeforeServerHello(SSL*, int*, void* arg) {
  DelayAnswer(*static_cast<const std::chrono::milliseconds*>(arg));
  return SSL_CLIENT_HELLO_SUCCESS;
}

}  // namespace

void DelayHandshakes(httplib::SSLServer& server, const std::chrono::milliseconds& delay) {
  if (delay.count() <= 0) return;
  SSL_CTX_set_client_hello_cb(server.ssl_context(), WaitBeforeServerHello,
                              const_cast<std::chrono::milliseconds*>(&delay));
}

void DelayAnswer(std::chrono::milliseconds delay) {
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
}

}  // namespace orx::devcluster
