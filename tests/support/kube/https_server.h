// A loopback HTTPS server for one test (cpp-httplib with OpenSSL) on 127.0.0.1 and a free port.
// It records every request, and stops when the object goes away.
#pragma once

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orx::kubetest {

struct RecordedRequest {
  std::string method;
  std::string target;   // path and query as sent
  int remote_port = 0;  // tells connections apart
  httplib::Headers headers;
  std::string client_cn;     // the client certificate's common name, if one was presented
  bool resumed_tls = false;  // the connection resumed an earlier TLS session

  std::string Header(const std::string& name) const;
};

class HttpsServer {
 public:
  struct Options {
    // Ask for a client certificate signed by the test CA (optional for the client).
    bool request_client_cert = false;
  };
  HttpsServer() : HttpsServer(Options{}) {}
  explicit HttpsServer(Options options);
  ~HttpsServer();

  // Register routes on it before Start.
  httplib::Server& routes() { return *server_; }
  void Start();
  void Stop();

  int port() const { return port_; }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }
  std::vector<RecordedRequest> requests() const;
  // Set while the server stops: long-running handlers end when they see it.
  const std::atomic<bool>& stopping() const { return stopping_; }

 private:
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace orx::kubetest
