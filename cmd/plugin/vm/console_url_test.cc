// The page URL built from a decrypted console URL.
#include "cmd/plugin/vm/console_url.h"

#include <gmock/gmock.h>

namespace orx::vm {
namespace {

TEST(ConsoleUrl, LastPathElement) {
  // Slashes at the end are dropped before the last slash is searched for, so the ticket comes out
  // the same with or without them.
  EXPECT_EQ(LastPathElement("/ticket/abc"), "abc");
  EXPECT_EQ(LastPathElement("/ticket/abc//"), "abc");
  EXPECT_EQ(LastPathElement(""), ".");
  EXPECT_EQ(LastPathElement("///"), "/");
  EXPECT_EQ(LastPathElement("abc"), "abc");
}

TEST(ConsoleUrl, HostChoiceQueryOrderAndEncoding) {
  ClusterConnection cluster;
  cluster.api_server_addr = "api.example";
  cluster.namespace_name = "team a";
  // The ticket is the last element of the decoded path, so an escaped "/" splits it.
  auto console = net::ParseUrl("wss://10.0.0.5:902/ticket/t%2Bx%2Fy%3D%20z");
  ASSERT_TRUE(console.has_value());
  auto url = WebConsolePageURL(cluster, "u-1", *console, "", false);
  ASSERT_TRUE(url.has_value());
  // The path decodes to "/ticket/t+x/y= z", so the ticket is "y= z", which the query encoding
  // writes as "y%3D+z"; the space of "team a" becomes "+" too.
  EXPECT_EQ(*url, "https://api.example/vm/web-console?host=10.0.0.5&namespace=team+a&port=902&ticket=y%3D+z&uuid=u-1");

  // The proxy address, port included, replaces only the page's own host; the host parameter still
  // names the console.
  url = WebConsolePageURL(cluster, "u-1", *console, "proxy.example:8443", true);
  ASSERT_TRUE(url.has_value());
  EXPECT_TRUE(url->starts_with("https://proxy.example:8443/vm/web-console?host=10.0.0.5&"));
  EXPECT_TRUE(url->ends_with("&uuid=u-1&via=proxy"));

  cluster.api_server_addr = "fd00::1";  // an IPv6 API server goes in brackets
  console = net::ParseUrl("wss://[fd00::2]/ticket/t");
  ASSERT_TRUE(console.has_value());
  url = WebConsolePageURL(cluster, "u", *console, "", true);
  ASSERT_TRUE(url.has_value());
  // A console URL without a port keeps an empty port parameter, and its host loses the brackets
  // before its colons are escaped.
  EXPECT_EQ(*url, "https://[fd00::1]/vm/web-console?host=fd00%3A%3A2&namespace=team+a&port=&ticket=t&uuid=u&via=proxy");
}

TEST(ConsoleUrl, ProxyAddressMustBeAHost) {
  auto console = net::ParseUrl("wss://10.0.0.5:902/ticket/t");
  ASSERT_TRUE(console.has_value());
  for (const char* bad : {"evil.example/steal?x=", "user@evil.example", "h#frag", "h h", "h\r\nX: y"}) {
    auto url = WebConsolePageURL(ClusterConnection{}, "u", *console, bad, false);
    ASSERT_FALSE(url.has_value()) << bad;
    EXPECT_THAT(url.error().message(), ::testing::HasSubstr("is not a host or host:port"));
  }
}

}  // namespace
}  // namespace orx::vm
