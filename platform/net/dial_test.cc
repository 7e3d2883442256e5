/*
 * Runs ProbeTcp against a real listener on the loopback interface: reachable, refused after the
 * listener closes, and port texts that must fail before a connect. Listen hands its descriptor to
 * the test, which closes it.
 */
#include "platform/net/dial.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orx::net {
namespace {

using namespace std::chrono_literals;

// A listening loopback socket; returns its port. Connections complete in the kernel's backlog.
int Listen(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, so the kernel picks a free one and getsockname reads it back; parallel runs
  // do not collide.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  listen(fd, 4);
  socklen_t len = sizeof(addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  *port = ntohs(addr.sin_port);
  return fd;
}

TEST(ProbeTcpTest, ReachableAndRefused) {
  int port = 0;
  int fd = Listen(&port);
  EXPECT_TRUE(ProbeTcp("127.0.0.1", std::to_string(port), 5s).has_value());
  // A name, unlike the address above, takes the path through the resolver thread.
  EXPECT_TRUE(ProbeTcp("localhost", std::to_string(port), 5s).has_value());
  close(fd);
  auto refused = ProbeTcp("127.0.0.1", std::to_string(port), 5s);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "dial tcp 127.0.0.1:" + std::to_string(port) + ": connect: Connection refused");
}

TEST(ProbeTcpTest, MissingOrBadPortFailsWithoutConnecting) {
  auto missing = ProbeTcp("::1", "", 5s);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), "dial tcp [::1]:: missing port in address");
  EXPECT_FALSE(ProbeTcp("127.0.0.1", "http", 5s).has_value());
}

TEST(ProbeTcpTest, PortOutsideTheRangeNeverReachesTheWrappedPort) {
  int port = 0;
  int fd = Listen(&port);
  // Shows that the listener answers, so the failures below cannot come from a dead port.
  ASSERT_TRUE(ProbeTcp("127.0.0.1", std::to_string(port), 5s).has_value());
  // The first two keep the low 16 bits of the listening port: 40000 would become 105536, which
  // wraps back to 40000. The last does not fit in 64 bits.
  for (std::string bad : {std::to_string(port + 65536), std::to_string(port + 65536L * 65536), std::string("0"),
                          std::string("99999999999999999999")}) {
    SCOPED_TRACE(bad);
    auto probe = ProbeTcp("127.0.0.1", bad, 5s);
    ASSERT_FALSE(probe.has_value());
    EXPECT_EQ(probe.error().message(), "dial tcp 127.0.0.1:" + bad + ": invalid port");
  }
  close(fd);
}

}  // namespace
}  // namespace orx::net
