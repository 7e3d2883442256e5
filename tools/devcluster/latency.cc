#include "tools/devcluster/latency.h"

#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <string>
#include <thread>

namespace orx::devcluster {
namespace {

// Marks a connection whose hello was seen: a client sends a second one after a retry request.
constexpr char kSeen = 0;

int ClientPort(SSL* ssl) {
  sockaddr_storage peer{};
  socklen_t len = sizeof peer;
  if (::getpeername(SSL_get_fd(ssl), reinterpret_cast<sockaddr*>(&peer), &len) != 0) return 0;
  if (peer.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port);
  if (peer.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port);
  return 0;
}

// Runs on the worker thread that accepts the connection, once per ClientHello.
int BeforeServerHello(SSL* ssl, int*, void* arg) {
  const auto& hooks = *static_cast<const HandshakeHooks*>(arg);
  if (SSL_get_app_data(ssl) != &kSeen) {
    SSL_set_app_data(ssl, const_cast<char*>(&kSeen));
    if (hooks.connections != nullptr) hooks.connections->WriteLine(std::to_string(ClientPort(ssl)));
  }
  DelayAnswer(hooks.delay);
  return SSL_CLIENT_HELLO_SUCCESS;
}

}  // namespace

void InstallHandshakeHooks(httplib::SSLServer& server, const HandshakeHooks& hooks) {
  SSL_CTX_set_client_hello_cb(server.ssl_context(), BeforeServerHello, const_cast<HandshakeHooks*>(&hooks));
}

void DelayAnswer(std::chrono::milliseconds delay) {
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
}

}  // namespace orx::devcluster
