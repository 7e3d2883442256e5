/*
 * Provides two loopback servers that work on plain sockets: one sends a fixed reply to its
 * clients, the other is a CONNECT proxy that records request heads and relays bytes. Each accepts
 * on a thread started by its constructor and ended through a stop flag in its destructor. The
 * first handles connections one after another, while the proxy gives each its own thread and
 * guards its records with a mutex.
 */
#include "tests/support/kube/raw_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/loopback_socket.h"

namespace orx::kubetest {

using testsupport::ListenOnLoopback;
using testsupport::Readable;
using testsupport::ReadHead;
using testsupport::WriteAll;

RawServer::RawServer(std::string reply) : reply_(std::move(reply)) {
  // Listening starts before the thread does, so the port is known and clients can connect once the
  // constructor returns.
  listen_fd_ = ListenOnLoopback(&port_);
  thread_ = std::thread([this] { Serve(); });
}

RawServer::~RawServer() {
  stop_ = true;
  // Joined before the close, so that Serve does not use a closed descriptor.
  thread_.join();
  ::close(listen_fd_);
}

void RawServer::Serve() {
  while (!stop_) {
    if (!Readable(listen_fd_)) continue;
    int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // Counted before the reply, so a client that has its answer is already included.
    ++connections_;
    ReadHead(client, stop_);
    WriteAll(client, reply_);
    ::close(client);
  }
}

ConnectProxy::ConnectProxy() {
  listen_fd_ = ListenOnLoopback(&port_);
  thread_ = std::thread([this] { Serve(); });
}

ConnectProxy::~ConnectProxy() {
  stop_ = true;
  // The accept thread goes first: it alone adds to tunnels_, which must not change during the loop
  // below.
  thread_.join();
  for (auto& t : tunnels_) t.join();
  ::close(listen_fd_);
}

std::vector<std::string> ConnectProxy::targets() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

std::vector<std::string> ConnectProxy::authorizations() const {
  std::lock_guard lock(mutex_);
  return authorizations_;
}

std::vector<std::string> ConnectProxy::heads() const {
  std::lock_guard lock(mutex_);
  return heads_;
}

void ConnectProxy::Serve() {
  while (!stop_) {
    if (!Readable(listen_fd_)) continue;
    int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) tunnels_.emplace_back([this, client] { Tunnel(client); });
  }
}

void ConnectProxy::Tunnel(int client) {
  std::string head = ReadHead(client, stop_);
  std::string target;
  if (head.starts_with("CONNECT ")) target = head.substr(8, head.find(' ', 8) - 8);
  std::string auth;
  if (auto at = head.find("Proxy-Authorization: "); at != std::string::npos) {
    auth = head.substr(at + 21, head.find("\r\n", at) - at - 21);
  }
  {
    // One entry per list and connection, empty or refused ones too, so equal indexes in the three
    // lists belong together.
    std::lock_guard lock(mutex_);
    targets_.push_back(target);
    authorizations_.push_back(auth);
    heads_.push_back(head);
  }
  auto colon = target.rfind(':');
  // Only loopback targets: a test proxy must never reach out.
  if (colon == std::string::npos || target.substr(0, colon) != "127.0.0.1") {
    WriteAll(client, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
    ::close(client);
    return;
  }
  int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(std::atoi(target.c_str() + colon + 1)));
  if (::connect(upstream, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    WriteAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
    ::close(client);
    ::close(upstream);
    return;
  }
  WriteAll(client, "HTTP/1.1 200 Connection established\r\n\r\n");
  char buffer[16384];
  while (!stop_) {
    pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
    // The 100 ms limit lets an idle tunnel notice stop_.
    if (::poll(fds, 2, 100) <= 0) continue;
    bool closed = false;
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      // End of file or an error on either side ends the tunnel in both directions.
      if (n <= 0) {
        closed = true;
        break;
      }
      WriteAll(i == 0 ? upstream : client, std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    if (closed) break;
  }
  ::close(client);
  ::close(upstream);
}

}  // namespace orx::kubetest
