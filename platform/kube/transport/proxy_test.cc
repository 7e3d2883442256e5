// Which proxy a request goes through, and masking of credentials in URLs.
#include "platform/kube/transport/proxy.h"

#include <gtest/gtest.h>

#include "platform/kube/transport/redact.h"

namespace orx::kube::transport {
namespace {

TEST(SelectProxy, ClusterProxyURLWinsAndSocks5ResolvesAtTheProxy) {
  ProxyEnvironment env{"http://env-proxy:1", "http://env-proxy:2", ""};
  EXPECT_EQ(*SelectProxy("https://10.0.0.1:6443", "http://p:3128", env), "http://p:3128");
  EXPECT_EQ(*SelectProxy("https://127.0.0.1:6443", "https://u:pw@p:443", env), "https://u:pw@p:443");
  EXPECT_EQ(*SelectProxy("https://h:6443", "socks5://p:1080", env), "socks5h://p:1080");
  auto bad = SelectProxy("https://h:6443", "gopher://u:secret@p:70", env);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "unsupported scheme \"gopher\", must be http, https, or socks5");
}

TEST(SelectProxy, EnvironmentRules) {
  struct Case {
    std::string server;
    ProxyEnvironment env;
    std::string want;
  } cases[] = {
      {"https://api.example.com:6443", {"http://sp:1", "http://hp:2", ""}, "http://sp:1"},
      {"http://api.example.com:8080", {"http://sp:1", "http://hp:2", ""}, "http://hp:2"},
      {"https://api.example.com", {"", "http://hp:2", ""}, ""},
      {"https://api.example.com", {"sp:3128", "", ""}, "http://sp:3128"},
      {"https://api.example.com", {"socks5://sp:1080", "", ""}, "socks5h://sp:1080"},
      {"https://localhost:6443", {"http://sp:1", "", ""}, ""},
      {"https://127.0.0.5:6443", {"http://sp:1", "", ""}, ""},
      {"https://[::1]:6443", {"http://sp:1", "", ""}, ""},
      {"https://api.example.com", {"http://sp:1", "", "*"}, ""},
      {"https://api.example.com", {"http://sp:1", "", "example.com"}, ""},
      {"https://example.com", {"http://sp:1", "", "example.com"}, ""},
      {"https://api.example.com", {"http://sp:1", "", ".example.com"}, ""},
      {"https://example.com", {"http://sp:1", "", ".example.com"}, "http://sp:1"},
      {"https://api.example.com", {"http://sp:1", "", "*.example.com"}, ""},
      {"https://notexample.com", {"http://sp:1", "", "example.com"}, "http://sp:1"},
      {"https://API.Example.COM", {"http://sp:1", "", " other.org , EXAMPLE.com "}, ""},
      {"https://api.example.com:6443", {"http://sp:1", "", "api.example.com:6443"}, ""},
      {"https://api.example.com:6443", {"http://sp:1", "", "api.example.com:443"}, "http://sp:1"},
      {"https://api.example.com", {"http://sp:1", "", "api.example.com:443"}, ""},
      {"https://10.1.2.3:6443", {"http://sp:1", "", "10.0.0.0/8"}, ""},
      {"https://11.1.2.3:6443", {"http://sp:1", "", "10.0.0.0/8"}, "http://sp:1"},
      // A prefix length that is not ASCII digits is no CIDR, whatever its bytes.
      {"https://10.1.2.3:6443", {"http://sp:1", "", "10.0.0.0/\xc2\xb2"}, "http://sp:1"},
      {"https://10.1.2.3:6443", {"http://sp:1", "", "10.1.2.3"}, ""},
      {"https://[fd00::5]:6443", {"http://sp:1", "", "fd00::/16"}, ""},
      {"https://[fd00::5]:6443", {"http://sp:1", "", "[fd00::5]:6443"}, ""},
      {"https://api.example.com", {"http://sp:1", "", ",,:80,."}, "http://sp:1"},
  };
  for (const auto& c : cases) {
    auto got = SelectProxy(c.server, "", c.env);
    ASSERT_TRUE(got) << c.server << ": " << got.error().message();
    EXPECT_EQ(*got, c.want) << c.server << " NO_PROXY=" << c.env.no_proxy << " HTTPS_PROXY=" << c.env.https_proxy;
  }
}

TEST(SelectProxy, EnvironmentVariablesUpperCaseFirst) {
  auto env = ProxyEnvironment::From(boundary::Environment::FromMap({{"HTTPS_PROXY", "http://upper:1"},
                                                                    {"https_proxy", "http://lower:1"},
                                                                    {"http_proxy", "http://lower:2"},
                                                                    {"no_proxy", "x"}}));
  EXPECT_EQ(env.https_proxy, "http://upper:1");
  EXPECT_EQ(env.http_proxy, "http://lower:2");
  EXPECT_EQ(env.no_proxy, "x");
}

TEST(RedactURLCredentials, MasksUserInformationOnly) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"http://user:pass@proxy:3128", "http://xxxxx@proxy:3128"},
      {"Get \"https://tok@h/api?x=a@b\": refused", "Get \"https://xxxxx@h/api?x=a@b\": refused"},
      {"a socks5://u:p@x:1 and https://plain:443/p@q", "a socks5://xxxxx@x:1 and https://plain:443/p@q"},
      {"no urls here", "no urls here"},
      {"https://h", "https://h"},
      {"://@", "://xxxxx@"},
  };
  for (const auto& c : cases) EXPECT_EQ(RedactURLCredentials(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace orx::kube::transport
