// kubectl's connection flags over the kubeconfig: which context, cluster and user they pick, what
// they replace in each, and the errors for names that do not exist.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/crypto/base64.h"
#include "platform/kube/client/client_config.h"
#include "tests/support/kube/test_pki.h"
#include "tests/support/temp_dir.h"

namespace orx::kube::client {
namespace {

using kubetest::TestPki;
using testsupport::TempDir;

// Two contexts on two clusters with two users; "dev" is current.
std::string TwoContexts() {
  // certificate-authority-data holds base64 in a kubeconfig, so the PEM is encoded here; the tests
  // expect the decoded PEM in ca_data.
  const std::string ca = crypto::Base64Encode(TestPki::Get().ca.cert_pem);
  // fmt reads doubled braces as literal ones, so only {0} is replaced; a single brace added to
  // this YAML would break the format string.
  return fmt::format(R"(current-context: dev
clusters:
- name: dev-cluster
  cluster: {{server: "https://dev:6443", certificate-authority-data: {0}, tls-server-name: dev.internal}}
- name: prod-cluster
  cluster: {{server: "https://prod:6443", insecure-skip-tls-verify: true}}
users:
- name: dev-user
  user: {{token: dev-token}}
- name: prod-user
  user: {{token: prod-token}}
contexts:
- name: dev
  context: {{cluster: dev-cluster, user: dev-user, namespace: dev-ns}}
- name: prod
  context: {{cluster: prod-cluster, user: prod-user}}
)",
                     ca);
}

// Gives each test its own directory with two separate kubeconfigs, and a loader over an
// environment built from a map, so the machine's own variables play no part.
class OverridesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Write("config", TwoContexts());
    Write("other",
          "current-context: o\nclusters: [{name: c, cluster: {server: \"https://other:1\"}}]\n"
          "contexts: [{name: o, context: {cluster: c}}]\n");
  }
  void Write(const std::string& name, const std::string& content) {
    ASSERT_TRUE(testsupport::WriteFile(dir_.Join(name), content));
  }
  // KUBECONFIG names `file` (none when empty).
  ClientConfigLoader Loader(Overrides o, const std::string& file = "config") {
    // HOME and the service-account directory point at paths that SetUp does not create, so neither
    // a default kubeconfig nor a pod's token can supply values a test did not ask for.
    std::map<std::string, std::string> vars = {{"HOME", dir_.Join("home")}};
    if (!file.empty()) vars["KUBECONFIG"] = dir_.Join(file);
    return ClientConfigLoader(boundary::Environment::FromMap(vars, dir_.Join("no-pod")), std::move(o));
  }

  TempDir dir_{"overrides-test"};
};

// Each row states the full outcome, including the values a flag must leave alone. For example,
// --cluster prod-cluster stays in the dev context, so the host and the insecure setting come from
// prod-cluster while dev-token and dev-ns remain; --context prod changes all of them, and the
// namespace becomes "default" because that context sets none.
TEST_F(OverridesTest, FlagsPickAndReplaceWhatKubectlsFlagsDo) {
  const std::string ca = TestPki::Get().ca.cert_pem;
  Write("ca.pem", ca);
  struct Case {
    const char* what;
    Overrides o;
    std::string host, token, server_name, ca_data, ns;
    bool insecure;
  } cases[] = {
      {"nothing", {}, "https://dev:6443", "dev-token", "dev.internal", ca, "dev-ns", false},
      {"--context", {.context = "prod"}, "https://prod:6443", "prod-token", "", "", "default", true},
      {"--cluster", {.cluster = "prod-cluster"}, "https://prod:6443", "dev-token", "", "", "dev-ns", true},
      {"--user", {.user = "prod-user"}, "https://dev:6443", "prod-token", "dev.internal", ca, "dev-ns", false},
      {"-n", {.namespace_ = "team"}, "https://dev:6443", "dev-token", "dev.internal", ca, "team", false},
      {"--token", {.token = "flag-token"}, "https://dev:6443", "flag-token", "dev.internal", ca, "dev-ns", false},
      // Another server does not keep the kubeconfig's server name, unless one is given with it.
      {"--server", {.server = "https://10.0.0.1:443"}, "https://10.0.0.1:443", "dev-token", "", ca, "dev-ns", false},
      {"--server --tls-server-name",
       {.server = "https://10.0.0.1:443", .tls_server_name = "api"},
       "https://10.0.0.1:443",
       "dev-token",
       "api",
       ca,
       "dev-ns",
       false},
      // Either trust flag replaces the whole trust setting of the file.
      {"--insecure-skip-tls-verify",
       {.insecure_skip_tls_verify = true},
       "https://dev:6443",
       "dev-token",
       "dev.internal",
       "",
       "dev-ns",
       true},
      {"--context prod --certificate-authority",
       {.context = "prod", .certificate_authority = dir_.Join("ca.pem")},
       "https://prod:6443",
       "prod-token",
       "",
       ca,
       "default",
       false},
  };
  for (auto& c : cases) {
    auto loader = Loader(c.o);
    auto config = loader.ClientConfig();
    ASSERT_TRUE(config) << c.what << ": " << config.error().message();
    EXPECT_EQ(config->transport.host, c.host) << c.what;
    EXPECT_EQ(config->transport.bearer_token, c.token) << c.what;
    EXPECT_EQ(config->transport.tls.server_name, c.server_name) << c.what;
    // The last row names a CA file and still expects PEM text here, so the file has to be read
    // into ca_data.
    EXPECT_EQ(config->transport.tls.ca_data, c.ca_data) << c.what;
    EXPECT_EQ(config->transport.tls.insecure, c.insecure) << c.what;
    EXPECT_EQ(loader.Namespace().value_or("<error>"), c.ns) << c.what;
  }
}

// With three unknown names the user is reported, with two the context, so a row fails if the order
// of the checks changes. The groups row has valid names and takes the collected-faults path, hence
// its "invalid configuration" prefix; the timeout row is refused without that prefix.
TEST_F(OverridesTest, NamesThatDoNotExistAreReportedAloneInKubectlsOrder) {
  const struct {
    Overrides o;
    std::string want;
  } cases[] = {
      {{.context = "nope"}, "context \"nope\" does not exist"},
      {{.cluster = "nope"}, "cluster \"nope\" does not exist"},
      {{.user = "nope"}, "auth info \"nope\" does not exist"},
      {{.context = "nope", .cluster = "nope2", .user = "nope3"}, "auth info \"nope3\" does not exist"},
      {{.context = "nope", .cluster = "nope2"}, "context \"nope\" does not exist"},
      {{.impersonate_groups = {"admins"}},
       "invalid configuration: requesting uid, groups or user-extra for dev-user without impersonating a user"},
      {{.request_timeout = "soon"},
       "Invalid timeout value. Timeout must be a single integer in seconds, or an integer followed by a "
       "corresponding time unit (e.g. 1s | 2m | 3h)"},
  };
  for (const auto& c : cases) {
    auto config = Loader(c.o).ClientConfig();
    ASSERT_FALSE(config) << c.want;
    EXPECT_EQ(config.error().message(), c.want);
  }
}

TEST_F(OverridesTest, ServerAndNamespaceNeedNoKubeconfig) {
  // The empty file name leaves KUBECONFIG unset. The server flag keeps the selection from counting
  // as empty, and the cluster, which has neither name nor entry, gets its server from that flag.
  auto loader = Loader({.namespace_ = "team", .server = "https://10.0.0.1:443", .token = "t"}, "");
  auto config = loader.ClientConfig();
  ASSERT_TRUE(config) << config.error().message();
  EXPECT_EQ(config->transport.host, "https://10.0.0.1:443");
  EXPECT_EQ(config->transport.bearer_token, "t");
  EXPECT_EQ(loader.Namespace().value_or(""), "team");
  // The namespace flag answers even when the kubeconfig cannot be read at all.
  Write("broken", "clusters: 1\n");
  // A kubeconfig's clusters must be a list, so this file fails to load; without the flag the same
  // file gives an error.
  EXPECT_EQ(Loader({.namespace_ = "team"}, "broken").Namespace().value_or(""), "team");
  EXPECT_FALSE(Loader({}, "broken").Namespace());
}

TEST_F(OverridesTest, KubeconfigFlagReadsThatFileAloneAndItMustExist) {
  // Loader still sets KUBECONFIG to "config" here, so the test shows that the flag's file wins and
  // does not just fill a gap.
  auto loader = Loader({.kubeconfig = dir_.Join("other")});
  auto config = loader.ClientConfig();
  ASSERT_TRUE(config) << config.error().message();
  EXPECT_EQ(config->transport.host, "https://other:1");
  auto raw = loader.RawConfig();
  ASSERT_TRUE(raw);
  EXPECT_FALSE(raw->contexts.contains("dev"));  // KUBECONFIG's file is not merged in

  // A missing file named by the flag is an error of its own, not an empty configuration.
  auto missing = Loader({.kubeconfig = dir_.Join("missing")}).ClientConfig();
  ASSERT_FALSE(missing);
  EXPECT_EQ(
      missing.error().message(),
      fmt::format("error loading config file \"{0}\": open {0}: No such file or directory", dir_.Join("missing")));
}

TEST_F(OverridesTest, SelectionNamesTheContextAndUserInUse) {
  // The user flag replaces only the user of the chosen context, so the cluster stays prod's, and
  // the names reported are those after the overrides.
  auto selected = Loader({.context = "prod", .user = "dev-user"}).Selection();
  ASSERT_TRUE(selected) << selected.error().message();
  EXPECT_EQ(selected->context_name, "prod");
  EXPECT_EQ(selected->cluster_name, "prod-cluster");
  EXPECT_EQ(selected->user_name, "dev-user");
}

// Results are cut to whole milliseconds, with two special cases: 1ns gives 1 and not 0, because 0
// means no limit, and a negative time such as -5s gives 0. The largest count, 9223372036854775807
// ns, loses its last six digits and gives 9223372036854 ms. The hour form meets the same edge, as
// 2562047h47m16s is 9223372036 seconds.
TEST(RequestTimeout, ReadsKubectlsForms) {
  const struct {
    const char* text;
    long long ms;  // -1: refused
  } cases[] = {
      {"0", 0},
      {"30", 30'000},
      {"1m", 60'000},
      {"1500ms", 1'500},
      {"1.5s", 1'500},
      {"1ns", 1},
      {"-5s", 0},
      {"", -1},
      {"5x", -1},
      {"1 s", -1},
      {"s", -1},
      // The edges of a signed count of nanoseconds: what fits is a limit, what does not is refused
      // rather than wrapped (18446744074 seconds would wrap to 291 ms).
      {"9223372036", 9'223'372'036'000},
      {"9223372037", -1},
      {"18446744074", -1},
      {"2562047h47m16s", 9'223'372'036'000},
      {"2562047h47m17s", -1},
      {"9223372036854775807ns", 9'223'372'036'854},
      {"9223372036854775808ns", -1},
  };
  for (const auto& c : cases) {
    // A refusal is mapped to -1, which no accepted row expects.
    auto t = ParseRequestTimeout(c.text);
    EXPECT_EQ(t ? t->count() : -1, c.ms) << c.text;
  }
}

}  // namespace
}  // namespace orx::kube::client
