// Loopback TCP servers for tests that need bytes no HTTP library would send: a server that
// answers every connection with fixed bytes, and an HTTP CONNECT proxy. Both listen on
// 127.0.0.1 with a free port and stop when the object goes away.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orx::kubetest {

// Reads the request head of each connection, writes `reply`, closes.
class RawServer {
 public:
  explicit RawServer(std::string reply);
  ~RawServer();
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int connections() const { return connections_; }

 private:
  void Serve();
  std::string reply_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// Tunnels CONNECT requests to loopback targets (and refuses any other target).
class ConnectProxy {
 public:
  ConnectProxy();
  ~ConnectProxy();
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // "host:port" of each CONNECT, and the Proxy-Authorization header sent with it.
  std::vector<std::string> targets() const;
  std::vector<std::string> authorizations() const;
  // The whole request head of each CONNECT.
  std::vector<std::string> heads() const;

 private:
  void Serve();
  void Tunnel(int client);
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<std::thread> tunnels_;
  mutable std::mutex mutex_;
  std::vector<std::string> targets_;
  std::vector<std::string> authorizations_;
  std::vector<std::string> heads_;
};

}  // namespace orx::kubetest
