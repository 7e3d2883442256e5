// Every member of a REST configuration reaches its transport: changed alone, each one gives a
// Transport of its own rather than a shared one shaped by the old value.
#include "platform/kube/rest/rest_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/kube/transport/transport_cache.h"

namespace orx::kube::rest {
namespace {

using namespace std::chrono_literals;

TEST(RESTConfigTransport, EveryMemberShapesTheSharedTransport) {
  const auto env = boundary::Environment::FromMap({});
  RESTConfig base;
  base.host = "https://127.0.0.1:1";
  base.exec.emplace().command = "/bin/true";
  auto shared = [&](const RESTConfig& config) -> std::shared_ptr<transport::Transport> {
    auto made = transport::SharedTransport(config.TransportConfig(), env);
    if (!made) ADD_FAILURE() << made.error().message();
    return made ? *made : nullptr;
  };
  auto first = shared(base);
  ASSERT_TRUE(first);
  EXPECT_EQ(shared(base), first);

  struct Case {
    const char* member;
    std::function<void(RESTConfig&)> change;
  } cases[] = {
      {"host", [](RESTConfig& c) { c.host = "https://127.0.0.1:2"; }},
      {"tls.insecure", [](RESTConfig& c) { c.tls.insecure = true; }},
      {"tls.server_name", [](RESTConfig& c) { c.tls.server_name = "kube.test"; }},
      {"tls.ca_data", [](RESTConfig& c) { c.tls.ca_data = "ca"; }},
      {"tls.cert_data", [](RESTConfig& c) { c.tls.cert_data = "cert"; }},
      {"tls.key_data", [](RESTConfig& c) { c.tls.key_data = "key"; }},
      {"bearer_token", [](RESTConfig& c) { c.bearer_token = "t"; }},
      {"bearer_token_file", [](RESTConfig& c) { c.bearer_token_file = "/token"; }},
      {"username", [](RESTConfig& c) { c.username = "u"; }},
      {"password", [](RESTConfig& c) { c.password = "p"; }},
      {"impersonate.user", [](RESTConfig& c) { c.impersonate.user = "alice"; }},
      {"impersonate.uid", [](RESTConfig& c) { c.impersonate.uid = "1000"; }},
      {"impersonate.groups", [](RESTConfig& c) { c.impersonate.groups = {"devs"}; }},
      {"impersonate.extra", [](RESTConfig& c) { c.impersonate.extra["reason"].push_back("audit"); }},
      {"exec", [](RESTConfig& c) { c.exec.reset(); }},
      {"exec.command", [](RESTConfig& c) { c.exec->command = "/bin/false"; }},
      {"exec.args", [](RESTConfig& c) { c.exec->args = {"login"}; }},
      {"exec.env", [](RESTConfig& c) { c.exec->env.push_back(loading::ExecEnvVar("PROFILE", "dev")); }},
      {"exec.api_version", [](RESTConfig& c) { c.exec->api_version = "client.authentication.k8s.io/v1"; }},
      {"exec.install_hint", [](RESTConfig& c) { c.exec->install_hint = "install it"; }},
      {"exec.interactive_mode", [](RESTConfig& c) { c.exec->interactive_mode = "Never"; }},
      {"exec.cluster", [](RESTConfig& c) { c.exec->cluster["server"] = "https://127.0.0.1:1"; }},
      {"exec.timeout", [](RESTConfig& c) { c.exec->timeout = 5s; }},
      {"proxy_url", [](RESTConfig& c) { c.proxy_url = "http://127.0.0.1:3128"; }},
      {"proxy_env.https_proxy", [](RESTConfig& c) { c.proxy_env.https_proxy = "http://127.0.0.1:3128"; }},
      {"proxy_env.http_proxy", [](RESTConfig& c) { c.proxy_env.http_proxy = "http://127.0.0.1:3128"; }},
      {"proxy_env.no_proxy", [](RESTConfig& c) { c.proxy_env.no_proxy = "example.com"; }},
      {"disable_compression", [](RESTConfig& c) { c.disable_compression = true; }},
      {"user_agent", [](RESTConfig& c) { c.user_agent = "vm/v1.2.3"; }},
      {"connect_timeout", [](RESTConfig& c) { c.connect_timeout = 5s; }},
      {"stall_timeout", [](RESTConfig& c) { c.stall_timeout = 5s; }},
      {"request_time_limit", [](RESTConfig& c) { c.request_time_limit = 5s; }},
      {"request_timeout", [](RESTConfig& c) { c.request_timeout = 5s; }},
  };
  for (const auto& c : cases) {
    RESTConfig changed = base;
    c.change(changed);
    auto other = shared(changed);
    ASSERT_TRUE(other) << c.member;
    EXPECT_NE(other, first) << c.member;
  }
}

TEST(RESTConfigTransport, BaseURLGetsASchemeFromTheTLSSettings) {
  struct Case {
    const char* host;
    const char* ca_data;
    const char* cert_data;
    bool insecure;
    const char* want;
  } cases[] = {
      {"https://10.0.0.1:6443/", "", "", false, "https://10.0.0.1:6443"},
      {"http://h//", "ca", "", false, "http://h"},
      {"10.0.0.1:6443", "", "", false, "http://10.0.0.1:6443"},
      {"10.0.0.1:6443", "ca", "", false, "https://10.0.0.1:6443"},
      {"10.0.0.1:6443", "", "cert", false, "https://10.0.0.1:6443"},
      {"10.0.0.1:6443", "", "", true, "https://10.0.0.1:6443"},
      {"h/prefix/", "", "", false, "http://h/prefix"},
  };
  for (const auto& c : cases) {
    RESTConfig config;
    config.host = c.host;
    config.tls.ca_data = c.ca_data;
    config.tls.cert_data = c.cert_data;
    config.tls.insecure = c.insecure;
    EXPECT_EQ(ServerBaseURL(config), c.want) << c.host;
  }
}

}  // namespace
}  // namespace orx::kube::rest
