/*
 * Covers parsing, escaping and the host checks, mostly through tables of inputs. The parser tests
 * look at the split parts and at refusals, with the error text compared where its wording matters;
 * the host tests pair accepted forms with near misses.
 */
#include "platform/net/url.h"

#include <gtest/gtest.h>

namespace orx::net {
namespace {

TEST(UrlTest, ParsesConsoleUrls) {
  // The expected values show what the accessors strip and what is decoded: brackets leave the host
  // name, a missing port is empty, and "%2F" appears in the path as "/".
  struct Case {
    std::string in, hostname, port, path;
  } cases[] = {
      {"wss://10.0.0.5:443/ticket/abc", "10.0.0.5", "443", "/ticket/abc"},
      {"wss://host.example/ticket/abc/", "host.example", "", "/ticket/abc/"},
      {"wss://[fd00::1]:902/ticket/a%2Bb%2F%3D%20c", "fd00::1", "902", "/ticket/a+b/= c"},
      {"wss://user:pw@h:1/p?x=1#f", "h", "1", "/p"},
      {"https://h", "h", "", ""},
  };
  for (const auto& c : cases) {
    auto u = ParseUrl(c.in);
    ASSERT_TRUE(u.has_value()) << c.in << ": " << u.error().message();
    EXPECT_EQ(u->Hostname(), c.hostname) << c.in;
    EXPECT_EQ(u->Port(), c.port) << c.in;
    EXPECT_EQ(u->path, c.path) << c.in;
  }
}

TEST(UrlTest, RejectsMalformedUrls) {
  // One fault per entry, among them a port of letters, a bad escape, a newline, an empty scheme,
  // an unclosed bracket and a blank in the host.
  for (const char* bad : {"wss://h:port/x", "wss://h/x%zz", "wss://h/x\n", "://nothing", "wss://[::1/x",
                          "wss://bad host/x", "wss://[nothex]:1/x"}) {
    EXPECT_FALSE(ParseUrl(bad).has_value()) << bad;
  }
  auto err = ParseUrl("wss://h:p/x");
  ASSERT_FALSE(err.has_value());
  EXPECT_EQ(err.error().message(), R"(parse "wss://h:p/x": invalid port ":p" after host)");
  // A host is ASCII without controls: a C1 control, a look-alike letter or a byte that is no
  // UTF-8 is refused by the parser itself, in any part of the host.
  for (const char* bad : {"https://h\xc2\x85x:1/", "https://\xd0\xb0pi.example/", "https://h\xff/",
                          "https://u@h\xc2\x9b:1/", "https://h\x7f/", "https://h\x1b/"}) {
    auto refused = ParseUrl(bad);
    ASSERT_FALSE(refused.has_value()) << bad;
    // Two checks share this work: 0x7f and 0x1b are stopped by the scan of the whole text, bytes
    // from 0x80 up by the loop over the host.
    EXPECT_TRUE(refused.error().message().find("invalid control character") != std::string::npos ||
                refused.error().message().find("invalid byte") != std::string::npos)
        << refused.error().message();
  }
  // Beyond the host, such bytes are the path's business.
  EXPECT_TRUE(ParseUrl("https://h/\xc3\xa9").has_value());
}

TEST(UrlTest, QueryEncodingSortsAndEscapes) {
  EXPECT_EQ(QueryEscape("a+b/c=d e~_.-"), "a%2Bb%2Fc%3Dd+e~_.-");
  EXPECT_EQ(QueryEscape("\xc3\xa9&"), "%C3%A9%26");
  // The pairs are given out of order on purpose, and the empty port must still appear as "port=".
  EXPECT_EQ(EncodeQuery({{"uuid", "u"}, {"host", "h"}, {"port", ""}, {"namespace", "n s"}}),
            "host=h&namespace=n+s&port=&uuid=u");
}

TEST(UrlTest, HostForms) {
  EXPECT_EQ(BracketIPv6("::1"), "[::1]");
  EXPECT_EQ(BracketIPv6("10.0.0.1"), "10.0.0.1");
  EXPECT_EQ(BracketIPv6("host"), "host");
  // Includes both ends of the port range, capitals with a root dot, and a label that starts with a
  // digit.
  for (const char* ok : {"proxy.example", "proxy.example:8443", "10.1.2.3", "[::1]:443", "[fd00::2]", "h:1", "h:65535",
                         "Proxy-1.Example.", "a1", "1a.example", "255.255.255.255:443"}) {
    EXPECT_TRUE(IsHostPort(ok)) << ok;
  }
  for (const char* bad :
       {"", "evil.example/path", "h?x=1", "h#f", "user@h", "h :1", "h:", "h:12ab", "::1", "[zz]:1", "h\r\n", "h:123456",
        // Ports out of range, and names that no resolver takes for a host.
        "evil:99999", "h:0", ":0", ":443", "-evil.example", "evil-.example", "a..b", ".a", "a_b", "1.2.3.256", "1.2.3",
        "1.2.3.4.5", "01.2.3.4", "1.2.3.4.", "..", "."}) {
    EXPECT_FALSE(IsHostPort(bad)) << bad;
  }
  // 63 is the longest label allowed, so the pair sits on either side of the limit.
  EXPECT_TRUE(IsHostPort(std::string(63, 'a') + ".example"));
  EXPECT_FALSE(IsHostPort(std::string(64, 'a') + ".example"));
}

}  // namespace
}  // namespace orx::net
