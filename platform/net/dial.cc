/*
 * Tests whether a TCP connection can be made within one time limit. ProbeTcp checks the port text,
 * has Resolve turn the host into a list of addresses, then tries them in list order with
 * ConnectOne until one connects. The deadline is computed once at the start and handed down, so
 * the wait for the resolver and the connects draw on the same budget instead of getting a fresh
 * one each.
 */
#include "platform/net/dial.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "platform/fs/unique_fd.h"
#include "platform/net/url.h"

namespace orx::net {

namespace {

using Clock = std::chrono::steady_clock;

struct AddrInfoDeleter {
  void operator()(addrinfo* ai) const { freeaddrinfo(ai); }
};
using AddrInfoPtr = std::unique_ptr<addrinfo, AddrInfoDeleter>;

// The list is null unless rc is 0; rc is a getaddrinfo code, not an errno value, and needs
// gai_strerror.
struct Resolved {
  AddrInfoPtr list;
  int rc = 0;
};

Resolved Lookup(const std::string& host, const std::string& port, int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // With the socket type fixed, the resolver gives one entry per address instead of one per
  // protocol. AI_NUMERICSERV keeps it from looking the port up as a service name.
  hints.ai_flags = AI_NUMERICSERV | flags;
  addrinfo* list = nullptr;
  int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
  return Resolved{AddrInfoPtr(list), rc};
}

// Name resolution blocks inside the C library, so it runs on a thread of its own that the probe
// stops waiting for when the limit passes; the thread then finishes and frees on its own. An
// address needs no resolver and no thread.
errors::Result<AddrInfoPtr> Resolve(const std::string& host, const std::string& port, Clock::time_point deadline,
                                    const std::string& address) {
  if (auto numeric = Lookup(host, port, AI_NUMERICHOST); numeric.rc == 0) return std::move(numeric.list);
  // The thread may outlive this call, so it shares ownership of the promise and holds copies of
  // host and port; references would dangle after a timeout.
  auto promise = std::make_shared<std::promise<Resolved>>();
  auto future = promise->get_future();
  std::thread([promise, host, port] { promise->set_value(Lookup(host, port, 0)); }).detach();
  if (future.wait_until(deadline) != std::future_status::ready) {
    return errors::Fail(fmt::format("dial tcp {}: i/o timeout", address));
  }
  auto resolved = future.get();
  if (resolved.rc != 0) {
    return errors::Fail(fmt::format("dial tcp: lookup {}: {}", host, gai_strerror(resolved.rc)));
  }
  return std::move(resolved.list);
}

// One non-blocking connect, waited for until the deadline.
errors::Status ConnectOne(const addrinfo& ai, Clock::time_point deadline, const std::string& address) {
  fs::UniqueFd socket(::socket(ai.ai_family, ai.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.ai_protocol));
  if (!socket) return errors::Fail(errors::FromErrno(fmt::format("dial tcp {}: socket", address), errno));
  const int fd = socket.get();
  if (connect(fd, ai.ai_addr, ai.ai_addrlen) == 0) return {};
  if (errno != EINPROGRESS) return errors::Fail(errors::FromErrno(fmt::format("dial tcp {}: connect", address), errno));
  for (;;) {
    // Recomputed on each round, so interrupted polls cannot stretch the limit. The cast truncates:
    // 0.9 ms left counts as 0 and is a timeout.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return errors::Fail(fmt::format("dial tcp {}: i/o timeout", address));
    pollfd p{fd, POLLOUT, 0};
    int n = poll(&p, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errors::Fail(errors::FromErrno(fmt::format("dial tcp {}: poll", address), errno));
    // Goes back to the check above, which reports the timeout once no time is left.
    if (n == 0) continue;
    int err = 0;
    socklen_t len = sizeof(err);
    // Writable means just that the attempt has ended. Its outcome, such as a refusal, is in
    // SO_ERROR and not in errno.
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err != 0) return errors::Fail(errors::FromErrno(fmt::format("dial tcp {}: connect", address), err));
    return {};
  }
}

}  // namespace

errors::Status ProbeTcp(const std::string& host, const std::string& port, std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  std::string address = fmt::format("{}:{}", BracketIPv6(host), port);
  if (port.empty()) return errors::Fail(fmt::format("dial tcp {}: missing port in address", address));
  for (char c : port) {
    if (c < '0' || c > '9') return errors::Fail(fmt::format("dial tcp {}: unknown port", address));
  }
  // The resolver would take 99999 and connect to 99999 mod 65536: a port nobody named.
  unsigned long number = 0;
  for (char c : port) {
    number = number * 10 + static_cast<unsigned long>(c - '0');
    // Stopping here keeps the sum from overflowing on long input: twenty nines end the loop at
    // 99999, after five digits.
    if (number > 65535) break;
  }
  if (number < 1 || number > 65535) return errors::Fail(fmt::format("dial tcp {}: invalid port", address));
  auto list = Resolve(host, port, deadline, address);
  if (!list) return errors::Fail(list.error());
  // Returned as it stands if the list is empty; otherwise the failure of the last address tried
  // replaces it.
  errors::Status last = errors::Fail(fmt::format("dial tcp {}: no address", address));
  for (addrinfo* ai = list->get(); ai != nullptr; ai = ai->ai_next) {
    last = ConnectOne(*ai, deadline, address);
    if (last) return last;
  }
  return last;
}

}  // namespace orx::net
