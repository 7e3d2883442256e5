// The shared transports: every member of a configuration, changed alone, gives a Transport of its
// own rather than a shared one shaped by the old value; the same hooks object shares one.
#include "platform/kube/transport/transport_cache.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace orx::kube::transport {
namespace {

using namespace std::chrono_literals;

// Each row of the table changes one member of a base configuration and asks SharedTransport for
// it; an answer that is not the base's Transport shows that the member reaches the fingerprint.
// The test itself sends no request.
TEST(SharedTransport, EveryMemberOfTheConfigurationShapesIt) {
  // The environment is part of the fingerprint too, so one object serves every lookup and only the
  // configuration can make a difference.
  const auto env = boundary::Environment::FromMap({});
  TransportConfig base;
  base.host = "https://127.0.0.1:1";
  // The exec rows below write through c.exec->, which needs a value to be there; the row "exec"
  // covers its absence.
  base.exec.emplace().command = "/bin/true";
  // ASSERT macros return void and cannot be used in a lambda that returns a value, so a failure is
  // recorded here and the null pointer stops the caller at its own ASSERT.
  auto shared = [&](const TransportConfig& config) -> std::shared_ptr<Transport> {
    auto made = SharedTransport(config, env);
    if (!made) ADD_FAILURE() << made.error().message();
    return made ? *made : nullptr;
  };
  // Held to the end of the test: the cache keeps only weak pointers, so without this owner the
  // base's entry would expire and a later Transport could even get the same address.
  auto first = shared(base);
  ASSERT_TRUE(first);
  // Without this check the inequalities below would also hold for a cache that never shares
  // anything.
  EXPECT_EQ(shared(base), first);

  // Nothing derives these rows from the struct: a new member of TransportConfig needs its Add in
  // Fingerprint and a row here. A list is written as its count and then its items, so groups
  // {"devs"} adds "1" and then "devs".
  struct Case {
    const char* member;
    std::function<void(TransportConfig&)> change;
  } cases[] = {
      {"host", [](TransportConfig& c) { c.host = "https://127.0.0.1:2"; }},
      {"tls.insecure", [](TransportConfig& c) { c.tls.insecure = true; }},
      {"tls.server_name", [](TransportConfig& c) { c.tls.server_name = "kube.test"; }},
      {"tls.ca_data", [](TransportConfig& c) { c.tls.ca_data = "ca"; }},
      {"tls.cert_data", [](TransportConfig& c) { c.tls.cert_data = "cert"; }},
      {"tls.key_data", [](TransportConfig& c) { c.tls.key_data = "key"; }},
      {"bearer_token", [](TransportConfig& c) { c.bearer_token = "t"; }},
      {"bearer_token_file", [](TransportConfig& c) { c.bearer_token_file = "/token"; }},
      {"username", [](TransportConfig& c) { c.username = "u"; }},
      {"password", [](TransportConfig& c) { c.password = "p"; }},
      {"impersonate.user", [](TransportConfig& c) { c.impersonate.user = "alice"; }},
      {"impersonate.uid", [](TransportConfig& c) { c.impersonate.uid = "1000"; }},
      {"impersonate.groups", [](TransportConfig& c) { c.impersonate.groups = {"devs"}; }},
      {"impersonate.extra", [](TransportConfig& c) { c.impersonate.extra["reason"].push_back("audit"); }},
      {"exec", [](TransportConfig& c) { c.exec.reset(); }},
      {"exec.command", [](TransportConfig& c) { c.exec->command = "/bin/false"; }},
      {"exec.args", [](TransportConfig& c) { c.exec->args = {"login"}; }},
      {"exec.env", [](TransportConfig& c) { c.exec->env.push_back(loading::ExecEnvVar("PROFILE", "dev")); }},
      {"exec.api_version", [](TransportConfig& c) { c.exec->api_version = "client.authentication.k8s.io/v1"; }},
      {"exec.install_hint", [](TransportConfig& c) { c.exec->install_hint = "install it"; }},
      {"exec.interactive_mode", [](TransportConfig& c) { c.exec->interactive_mode = "Never"; }},
      {"exec.cluster", [](TransportConfig& c) { c.exec->cluster["server"] = "https://127.0.0.1:1"; }},
      {"exec.timeout", [](TransportConfig& c) { c.exec->timeout = 5s; }},
      {"proxy_url", [](TransportConfig& c) { c.proxy_url = "http://127.0.0.1:3128"; }},
      {"proxy_env.https_proxy", [](TransportConfig& c) { c.proxy_env.https_proxy = "http://127.0.0.1:3128"; }},
      {"proxy_env.http_proxy", [](TransportConfig& c) { c.proxy_env.http_proxy = "http://127.0.0.1:3128"; }},
      {"proxy_env.no_proxy", [](TransportConfig& c) { c.proxy_env.no_proxy = "example.com"; }},
      {"disable_compression", [](TransportConfig& c) { c.disable_compression = true; }},
      {"user_agent", [](TransportConfig& c) { c.user_agent = "vm/v1.2.3"; }},
      {"connect_timeout", [](TransportConfig& c) { c.connect_timeout = 5s; }},
      {"stall_timeout", [](TransportConfig& c) { c.stall_timeout = 5s; }},
      {"request_time_limit", [](TransportConfig& c) { c.request_time_limit = 5s; }},
      {"request_timeout", [](TransportConfig& c) { c.request_timeout = 5s; }},
      {"hooks", [](TransportConfig& c) { c.hooks = std::make_shared<const TransportHooks>(); }},
  };
  for (const auto& c : cases) {
    // A fresh copy for each row; if changes piled up, an earlier one would hide a member that the
    // fingerprint leaves out.
    TransportConfig changed = base;
    c.change(changed);
    auto other = shared(changed);
    ASSERT_TRUE(other) << c.member;
    EXPECT_NE(other, first) << c.member;
  }
}

// Hooks are told apart by which object they are, not by what they do: one object for every client
// of a run keeps one connection, and two objects never hear of each other's requests.
TEST(SharedTransport, OneHooksObjectSharesATransportAndAnotherDoesNot) {
  const auto env = boundary::Environment::FromMap({});
  TransportConfig config;
  config.host = "https://127.0.0.1:1";
  config.hooks = std::make_shared<const TransportHooks>();
  // Copying the configuration copies the shared pointer, so both name one hooks object and give
  // one fingerprint.
  TransportConfig copy = config;
  TransportConfig other = config;
  // Equal contents at another address, which is all that the fingerprint sees of hooks.
  other.hooks = std::make_shared<const TransportHooks>(*config.hooks);
  auto first = SharedTransport(config, env), again = SharedTransport(copy, env), apart = SharedTransport(other, env);
  ASSERT_TRUE(first && again && apart);
  // Compares the pointers inside the results, that is, which Transport it is.
  EXPECT_EQ(*first, *again);
  EXPECT_NE(*first, *apart);

  // Dropped by every configuration, the hooks live on in their Transport, so a hooks object made
  // later, wherever it lands, is not taken for them.
  config.hooks.reset();
  // Both owners must let go; while one held the object, its address could not be reused and the
  // loop would prove nothing.
  copy.hooks.reset();
  // An allocator may hand out a freed address at once or later, so several rounds give a reused
  // one more chances to show up.
  for (int i = 0; i < 8; ++i) {
    TransportConfig later = config;
    later.hooks = std::make_shared<const TransportHooks>();
    auto made = SharedTransport(later, env);
    ASSERT_TRUE(made);
    EXPECT_NE(*made, *first);
  }
}

}  // namespace
}  // namespace orx::kube::transport
