// Decoding single kubeconfig files: members, kinds, repeated keys and names, Base64, garbage.
#include "platform/kube/loading/kubeconfig_parse.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <random>

#include "tests/support/yaml_test_suite.h"

namespace orx::kube::loading {
namespace {

// One document sets members of each section, so a misspelled key or a value stored in the wrong
// field shows up as a failed comparison.
TEST(ParseKubeconfig, ReadsEveryMember) {
  auto config = ParseKubeconfig(R"(
apiVersion: v1
kind: Config
current-context: dev
clusters:
- name: c1
  cluster:
    server: https://10.0.0.1:6443
    tls-server-name: kube.test
    insecure-skip-tls-verify: false
    certificate-authority-data: aGVsbG8=
    proxy-url: socks5://proxy:1080
    disable-compression: true
    extensions:
    - name: client.authentication.k8s.io/exec
      extension: {audience: x, retries: 3, strict: true, ratio: 0.5, label: "007"}
users:
- name: u1
  user:
    token: t0k3n
    as: alice
    as-uid: "1000"
    as-groups: [devs, ops]
    as-user-extra: {scopes: [a, b]}
    exec:
      command: ./bin/plugin
      args: [get-token, --fast]
      env: [{name: A, value: b}]
      apiVersion: client.authentication.k8s.io/v1beta1
      provideClusterInfo: true
contexts:
- name: dev
  context: {cluster: c1, user: u1, namespace: team}
)",
                                "/k/config");
  // An assertion, not an expectation: the lines below dereference config, which must hold a value.
  ASSERT_TRUE(config) << config.error().message();
  EXPECT_EQ(config->current_context, "dev");
  const Cluster& c = config->clusters.at("c1");
  EXPECT_EQ(c.server, "https://10.0.0.1:6443");
  EXPECT_EQ(c.tls_server_name, "kube.test");
  // The file holds "aGVsbG8=", and the field must hold the decoded bytes, not the Base64.
  EXPECT_EQ(c.certificate_authority_data, "hello");
  EXPECT_EQ(c.proxy_url, "socks5://proxy:1080");
  EXPECT_TRUE(c.disable_compression);
  // Origin is the second argument of ParseKubeconfig, copied into the entry; it does not come from
  // the YAML.
  EXPECT_EQ(c.location_of_origin, "/k/config");
  // Extension values keep the types YAML gives them; a quoted number stays text.
  EXPECT_EQ(c.extensions.at("client.authentication.k8s.io/exec"),
            (nlohmann::json{{"audience", "x"}, {"retries", 3}, {"strict", true}, {"ratio", 0.5}, {"label", "007"}}));
  const AuthInfo& u = config->users.at("u1");
  EXPECT_EQ(u.token, "t0k3n");
  EXPECT_EQ(u.impersonate, "alice");
  EXPECT_EQ(u.impersonate_uid, "1000");
  EXPECT_EQ(u.impersonate_groups, (std::vector<std::string>{"devs", "ops"}));
  EXPECT_EQ(u.impersonate_user_extra.at("scopes"), (std::vector<std::string>{"a", "b"}));
  // Guards the dereferences of the optional that follow.
  ASSERT_TRUE(u.exec);
  EXPECT_EQ(u.exec->command, "./bin/plugin");
  EXPECT_EQ(u.exec->args, (std::vector<std::string>{"get-token", "--fast"}));
  EXPECT_EQ(u.exec->env.at(0).name, "A");
  EXPECT_TRUE(u.exec->provide_cluster_info);
  // v1beta1 plugins without a mode default to IfAvailable.
  EXPECT_EQ(u.exec->interactive_mode, "IfAvailable");
  EXPECT_EQ(config->contexts.at("dev").namespace_, "team");
}

// The literal block gives the text with its line breaks inside and at the end. ReadData must
// remove them before decoding.
TEST(ParseKubeconfig, DataMayBeWrappedOverLines) {
  auto config = ParseKubeconfig(
      "clusters:\n- name: c\n  cluster:\n    certificate-authority-data: |\n      aGVs\n      bG8=\n", "f");
  ASSERT_TRUE(config) << config.error().message();
  EXPECT_EQ(config->clusters.at("c").certificate_authority_data, "hello");
}

TEST(ParseKubeconfig, EmptyAndNullDocumentsAreEmptyConfigs) {
  // The first four texts hold no document or a null one and return early. The last is a real
  // mapping whose lists are null or empty, so it passes through ReadNamed and must still yield no
  // entries.
  for (const char* text : {"", "\n", "# only a comment\n", "~\n", "clusters: null\nusers: []\n"}) {
    auto config = ParseKubeconfig(text, "f");
    ASSERT_TRUE(config) << text << ": " << config.error().message();
    EXPECT_TRUE(config->empty()) << text;
  }
}

// Each text has a fault at a different stage: YAML syntax, repeated keys, the kind and version
// checks, member kinds, duplicate names or Base64.
TEST(ParseKubeconfig, MalformedDocumentsAreClearErrors) {
  struct Case {
    const char* text;
    // A part of the message is enough, so most cases leave out the position. Where "server" and
    // "Server" clash, the case does not fix which spelling is named.
    const char* want;
  } cases[] = {
      {"clusters: {a: b}", "clusters must be a list, not a mapping"},
      {"clusters: [x]", "clusters[0] must be a mapping, not a text"},
      {"clusters: [{name: a, cluster: [1]}]", "clusters[0].cluster must be a mapping, not a list"},
      {"clusters: [{name: a, cluster: {server: [x]}}]", "clusters[0].cluster.server must be a text, not a list"},
      {"clusters: [{name: a, cluster: {insecure-skip-tls-verify: \"true\"}}]", "must be true or false"},
      {"clusters: [{name: a, cluster: {insecure-skip-tls-verify: maybe}}]", "must be true or false"},
      {"users: [{name: u, user: {as-groups: a}}]", "users[0].user.as-groups must be a list"},
      {"users: [{name: u, user: {exec: {args: [[1]]}}}]", "users[0].user.exec.args[0] must be a text"},
      {"current-context: [a]", "current-context must be a text"},
      {"- just\n- a list\n", "the document must be a mapping, not a list"},
      {"plain text", "the document must be a mapping, not a text"},
      {"kind: Pod", "kind \"Pod\" is not a kubeconfig"},
      {"apiVersion: v2", "apiVersion \"v2\" is not supported"},
      {"clusters: [\n", "yaml: line"},
      {"a: b: c", "yaml: line 1"},
      {"current-context: a\ncurrent-context: b\n", "line 2, column 1: key \"current-context\" is repeated"},
      {"clusters: [{name: a, cluster: {server: x, server: y}}]", "key \"server\" is repeated"},
      {"clusters: [{name: a, cluster: {server: x, Server: y}}]", "is repeated"},
      {"clusters: [{name: a}, {name: a}]", "duplicate name \"a\" in clusters"},
      {"contexts: [{name: a}, {name: a}]", "duplicate name \"a\" in contexts"},
      {"clusters: [{name: a, cluster: {certificate-authority-data: 'not base64!'}}]",
       "clusters[0].cluster.certificate-authority-data: illegal base64 data"},
      {"users: [{name: u, user: {client-key-data: 'abc'}}]", "illegal base64 data"},
  };
  for (const auto& c : cases) {
    auto config = ParseKubeconfig(c.text, "f");
    ASSERT_FALSE(config) << c.text;
    EXPECT_NE(config.error().message().find(c.want), std::string::npos)
        << c.text << "\n  got: " << config.error().message();
  }
}

// The password has the wrong kind, which forces an error in the same user entry as a valid token.
// Neither the value at fault nor its neighbour may show in the message.
TEST(ParseKubeconfig, SecretsNeverAppearInErrors) {
  auto config = ParseKubeconfig("users: [{name: u, user: {token: s3cr3t-token, password: [hunter2]}}]", "f");
  ASSERT_FALSE(config);
  // Searching for the first part of the token also catches a message that quotes it cut short.
  EXPECT_EQ(config.error().message().find("s3cr3t"), std::string::npos);
  EXPECT_EQ(config.error().message().find("hunter2"), std::string::npos);
}

TEST(ParseKubeconfig, EveryInvalidTextOfTheYamlTestSuiteIsRefused) {
  std::string error;
  auto suite = testsupport::LoadYamlTestSuite(&error);
  ASSERT_TRUE(error.empty()) << error;
  int invalid = 0;
  for (const auto& c : suite) {
    // Texts the suite marks as valid are skipped, since valid YAML need not be a kubeconfig.
    if (!c.fail) continue;
    ++invalid;
    auto config = ParseKubeconfig(c.yaml, "f");
    ASSERT_FALSE(config) << c.id << " (" << c.name << ") was read";
    // The prefix shows that ParseTree refused the text as YAML. A refusal for being no mapping,
    // say, would lack it and fail the test.
    EXPECT_TRUE(config.error().message().starts_with("yaml: line ")) << c.id << ": " << config.error().message();
  }
  // Without this count, a suite that loaded few or no invalid cases would pass unnoticed.
  EXPECT_EQ(invalid, 94);
}

TEST(ParseKubeconfig, BrokenTextIsRefusedWithoutItsContent) {
  // Appended after each fault, so an unclosed quote takes in the token that follows, just where a
  // careless message would quote it.
  const std::string rest = "users:\n- name: u\n  user: {token: s3cr3t-token}\n";
  const struct {
    std::string text, want;
  } cases[] = {
      {"apiVersion: '\n" + rest, "yaml: line 1, column 13: "},
      {"current-context: \"\n" + rest, "yaml: line 1, column 18: "},
      {"preferences:\n  colors: true\n  stray\n" + rest, "yaml: line 3, column 3: "},
      {"clusters:\n- name: c\n  cluster: {server: \"https://h\x85\"}\n" + rest,
       "yaml: line 3, column 31: the text holds a byte that is not UTF-8 (0x85)"},
  };
  for (const auto& c : cases) {
    auto config = ParseKubeconfig(c.text, "f");
    ASSERT_FALSE(config) << c.text;
    EXPECT_TRUE(config.error().message().starts_with(c.want)) << config.error().message();
    EXPECT_EQ(config.error().message().find("s3cr3t"), std::string::npos) << config.error().message();
  }
}

// The x-cluster key is not a known member and is ignored; it only carries the anchor.
TEST(ParseKubeconfig, MergeKeysShareSettings) {
  auto config = ParseKubeconfig(R"(
x-cluster: &cluster {server: https://shared:6443, insecure-skip-tls-verify: true}
clusters:
- name: a
  cluster: {<<: *cluster}
- name: b
  cluster:
    <<: *cluster
    server: https://b:6443
)",
                                "f");
  ASSERT_TRUE(config) << config.error().message();
  EXPECT_EQ(config->clusters.at("a").server, "https://shared:6443");
  EXPECT_TRUE(config->clusters.at("a").insecure_skip_tls_verify);
  // The entry's own server wins over the merged one, while the setting it does not repeat still
  // comes from the anchor.
  EXPECT_EQ(config->clusters.at("b").server, "https://b:6443");
  EXPECT_TRUE(config->clusters.at("b").insecure_skip_tls_verify);
}

// Each of the ten lists names the one before it ten times: a holds 10 texts, b stands for 100, and
// j for 10 to the power 10. The text stays tiny, so only the bound on expanded nodes, 200,000 in
// kLimits, can stop it.
TEST(ParseKubeconfig, AliasBombIsRefusedNotExpanded) {
  std::string text = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  char prev = 'a';
  for (char name = 'b'; name <= 'j'; ++name) {
    text += fmt::format("{}: &{} [*{}, *{}, *{}, *{}, *{}, *{}, *{}, *{}, *{}, *{}]\n", name, name, prev, prev, prev,
                        prev, prev, prev, prev, prev, prev, prev);
    // Moves the chain on one step, so the next list refers to the one just written.
    prev = name;
  }
  auto config = ParseKubeconfig(text, "f");
  ASSERT_FALSE(config);
  EXPECT_NE(config.error().message().find("more than 200000 nodes, aliases expanded"), std::string::npos)
      << config.error().message();
}

TEST(ParseKubeconfig, BinaryGarbageNeverCrashes) {
  // The fixed seed makes each run use the same bytes, so a failure can be repeated.
  std::mt19937 random(20240601);
  for (int round = 0; round < 300; ++round) {
    std::string text(static_cast<std::size_t>(random() % 2048), '\0');
    for (auto& c : text) c = static_cast<char>(random());
    // Every third round, 100 of the 300, puts the bytes inside a started cluster body, so that
    // they reach the parser in the middle of a flow mapping.
    if (round % 3 == 0) text = "clusters:\n- name: x\n  cluster: {" + text;
    auto config = ParseKubeconfig(text, "f");
    // Either outcome is accepted; the point is that parsing returns. The prefix opens just one
    // cluster, hence the bound of one.
    EXPECT_TRUE(!config || config->clusters.size() <= 1);
  }
  // Nests 100,000 lists, far beyond the depth limit of 200, and must end in an error and not in an
  // exhausted stack.
  auto deep = ParseKubeconfig(std::string(100000, '['), "f");
  EXPECT_FALSE(deep);
}

}  // namespace
}  // namespace orx::kube::loading
