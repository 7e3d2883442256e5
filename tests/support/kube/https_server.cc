/*
 * Serves HTTPS through httplib on a background thread, with the certificate of the shared test
 * PKI, and records requests before they are routed. The constructor sets up TLS and the recording
 * hook, Start binds and waits until the server runs, and Stop ends and joins the thread. Worker
 * threads add to the request list while the test takes copies of it, both under the mutex.
 */
#include "tests/support/kube/https_server.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/kube/test_pki.h"

namespace orx::kubetest {

namespace {

std::string CommonName(const SSL* ssl) {
  if (!ssl) return {};
  // This call returns a counted reference, hence the X509_free below.
  X509* peer = SSL_get1_peer_certificate(ssl);
  if (!peer) return {};
  char cn[256] = {};
  X509_NAME_get_text_by_NID(X509_get_subject_name(peer), NID_commonName, cn, sizeof cn);
  X509_free(peer);
  return cn;
}

// The caller owns the returned object and must free it.
template <class T, class F>
T* FromPem(const std::string& pem, F read) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  T* out = read(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  return out;
}

}  // namespace

std::string RecordedRequest::Header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

HttpsServer::HttpsServer(Options options) {
  const TestPki& pki = TestPki::Get();
  server_ = std::make_unique<httplib::SSLServer>([&pki, options](SSL_CTX& ctx) {
    X509* cert = FromPem<X509>(pki.server.cert_pem, PEM_read_bio_X509);
    EVP_PKEY* key = FromPem<EVP_PKEY>(pki.server.key_pem, PEM_read_bio_PrivateKey);
    // The context takes its own references, so both objects are freed right after.
    bool ok = SSL_CTX_use_certificate(&ctx, cert) == 1 && SSL_CTX_use_PrivateKey(&ctx, key) == 1;
    X509_free(cert);
    EVP_PKEY_free(key);
    if (options.request_client_cert) {
      X509* ca = FromPem<X509>(pki.ca.cert_pem, PEM_read_bio_X509);
      X509_STORE_add_cert(SSL_CTX_get_cert_store(&ctx), ca);
      X509_free(ca);
      // Without SSL_VERIFY_FAIL_IF_NO_PEER_CERT, a client without a certificate still connects,
      // while one whose certificate does not verify fails the handshake.
      SSL_CTX_set_verify(&ctx, SSL_VERIFY_PEER, nullptr);
    }
    return ok;
  });
  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    std::lock_guard lock(mutex_);
    std::string target = req.path;
    // Rebuilt from the parsed parameters: a=1 and b=2 on /api give "/api?a=1&b=2".
    if (!req.params.empty()) {
      target += "?";
      bool first = true;
      for (const auto& [k, v] : req.params) {
        target += (first ? "" : "&") + k + "=" + v;
        first = false;
      }
    }
    requests_.push_back({req.method, target, req.remote_port, req.headers, CommonName(req.ssl),
                         req.ssl != nullptr && SSL_session_reused(req.ssl) == 1});
    // Unhandled lets the request go on to the registered routes.
    return httplib::Server::HandlerResponse::Unhandled;
  });
}

HttpsServer::~HttpsServer() { Stop(); }

void HttpsServer::Start() {
  // Clients that open many connections at once (parallel discovery) would otherwise wait for a
  // worker, or see a connection beyond the library's backlog of five dropped for a second.
  server_->new_task_queue = [] { return new httplib::ThreadPool(64); };
  int listening = -1;
  // The callback runs inside bind_to_any_port, while the captured local is alive. Calling listen
  // again on that socket raises its backlog.
  server_->set_socket_options([&listening](socket_t sock) {
    httplib::default_socket_options(sock);
    listening = sock;
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0 || listening < 0 || ::listen(listening, SOMAXCONN) != 0) {
    std::fprintf(stderr, "test HTTPS server: cannot listen on 127.0.0.1\n");
    std::abort();
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void HttpsServer::Stop() {
  // Raised before the join, which waits for running handlers; those watching the flag can then
  // finish.
  stopping_ = true;
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

std::vector<RecordedRequest> HttpsServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace orx::kubetest
