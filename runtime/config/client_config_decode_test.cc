// The configuration document read into a ClientConfig by its schema.
#include "runtime/config/client_config_decode.h"

#include <gtest/gtest.h>

#include "runtime/config/internal.h"

namespace orx::config {
namespace {

using namespace types;

// Parses and decodes in one step. A syntax error comes back through the same Result as a decoding
// fault, and only the message tells them apart.
errors::Result<ClientConfig> DecodeText(std::string_view text) {
  auto document = yaml::Parse(text);
  if (!document) return errors::Fail(document.error());
  return DecodeClientConfig(*document);
}

// Besides ordinary members this holds the edge cases the next test relies on: an unknown key with
// nested content, a null entry among the contexts, a null feature map, unquoted numbers and
// booleans in text members, and one discovery source of each kind.
constexpr const char* kFullConfig = R"(
contexts:
  - name: portal
    contextType: brevant
    unknownKey: {deep: [1, 2]}
    globalOpts:
      endpoint: https://portal.example
      auth:
        issuer: https://issuer.example
        userName: alice
        permissions: [read, write]
        accessToken: at
        IDToken: idt
        refresh_token: rt
        expiration: 2025-01-31T14:05:09+01:00
        type: api-token
    additionalMetadata:
      projectName: p1
      count: 3
      ratio: 0.5
      enabled: true
      nothing: ~
      quoted: "42"
      list: [a, 1]
      nested: {k: v}
  -
  - name: cluster
    contextType: kubernetes
    clusterOpts: {endpoint: https://10.0.0.1:6443, path: /home/u/.kube/config, context: admin}
currentContext:
  kubernetes: cluster
  brevant: portal
clientOptions:
  features:
    vm: {web-console: "true", beta: false}
    empty:
  env:
    HTTP_PROXY: http://proxy:3128
cli:
  zaltOptIn: "yes"
  cliId: 1234
  discoverySources:
    - oci: {name: default, image: registry.example/plugins:latest}
    - rest: {name: r, endpoint: https://rest.example, basePath: /v1}
    - k8s: {name: k, path: /k, context: c, kubeConfigBytes: "apiVersion: v1\n", version: v1}
    - local: {name: l, path: /plugins}
  telemetry: {source: /tmp/t}
certs:
  - host: registry.example
    caCertData: LS0t
    insecure: true
    skipCertVerify: false
)";

TEST(ClientConfigDecode, ReadsEveryDeclaredMember) {
  auto config = DecodeText(kFullConfig);
  ASSERT_TRUE(config.has_value()) << config.error().message();

  ASSERT_EQ(config->contexts.size(), 2u);  // the null entry is skipped
  const Context& portal = *config->contexts[0];
  EXPECT_EQ(portal.name, "portal");
  EXPECT_EQ(portal.context_type, "brevant");
  // Fatal, because the reference below looks through both optionals.
  ASSERT_TRUE(portal.global_opts && portal.global_opts->auth);
  const GlobalServerAuth& auth = *portal.global_opts->auth;
  EXPECT_EQ(auth.permissions, (std::vector<std::string>{"read", "write"}));
  EXPECT_EQ(auth.id_token, "idt");
  EXPECT_EQ(auth.refresh_token, "rt");
  // The written offset is +01:00, so 14:05:09 there is 13:05:09 in UTC.
  EXPECT_EQ(text::FormatRFC3339UTC(*auth.expiration), "2025-01-31T13:05:09Z");
  EXPECT_EQ(auth.type, "api-token");
  EXPECT_FALSE(portal.cluster_opts.has_value());

  // Metadata is decoded as free JSON values, each scalar typed as YAML resolves it: plain 3 is a
  // number, ~ is null, and "42" stays a text because it is quoted. This differs from text members,
  // where the scalar's characters are taken as they stand.
  const auto& meta = portal.additional_metadata;
  EXPECT_EQ(meta.at("projectName"), "p1");
  EXPECT_EQ(meta.at("count"), 3);
  EXPECT_EQ(meta.at("ratio"), 0.5);
  EXPECT_EQ(meta.at("enabled"), true);
  EXPECT_TRUE(meta.at("nothing").is_null());
  EXPECT_EQ(meta.at("quoted"), "42");
  EXPECT_EQ(meta.at("list"), nlohmann::json::parse(R"(["a", 1])"));
  EXPECT_EQ(meta.at("nested"), nlohmann::json::parse(R"({"k": "v"})"));

  const Context& cluster = *config->contexts[1];
  EXPECT_EQ(cluster.cluster_opts, (ClusterServer{"https://10.0.0.1:6443", "/home/u/.kube/config", "admin"}));

  EXPECT_EQ(config->current_context,
            (std::map<ContextType, std::string>{{"kubernetes", "cluster"}, {"brevant", "portal"}}));
  const auto& features = *config->client_options->features;
  // Feature values are texts, so the unquoted false arrives as "false" beside the quoted "true".
  EXPECT_EQ(features.at("vm"), (FeatureMap{{"web-console", "true"}, {"beta", "false"}}));
  // The null under "empty" decodes to an empty map, and the key is still stored; at() would throw
  // if it were skipped.
  EXPECT_TRUE(features.at("empty").empty());
  EXPECT_EQ(config->client_options->env->at("HTTP_PROXY"), "http://proxy:3128");

  const CoreCliOptions& cli = *config->cli;
  EXPECT_EQ(cli.zalt_opt_in, "yes");
  EXPECT_EQ(cli.cli_id, "1234");  // text members take any scalar's text
  // The indexes below rely on this size. The key used in each list item decides which of its
  // optional records is set.
  ASSERT_EQ(cli.discovery_sources.size(), 4u);
  EXPECT_EQ(cli.discovery_sources[0].oci->image, "registry.example/plugins:latest");
  EXPECT_EQ(cli.discovery_sources[1].rest->base_path, "/v1");
  EXPECT_EQ(cli.discovery_sources[2].k8s->kube_config_bytes, "apiVersion: v1\n");
  EXPECT_EQ(cli.discovery_sources[3].local->path, "/plugins");
  EXPECT_EQ(cli.telemetry->source, "/tmp/t");
  EXPECT_EQ(config->certs, (std::vector<Cert>{{"registry.example", "LS0t", "true", "false"}}));
}

// Null and {} differ for optional records. A null clientOptions leaves the optional unset, while
// cli: {} creates a record whose fields keep their defaults. For lists and plain maps, null simply
// leaves them empty.
TEST(ClientConfigDecode, AbsentAndNullMembersReadAsEmpty) {
  auto config = DecodeText("contexts:\ncurrentContext: ~\nclientOptions:\ncli: {}\nunknown: [1]\n");
  ASSERT_TRUE(config.has_value()) << config.error().message();
  EXPECT_TRUE(config->contexts.empty());
  EXPECT_TRUE(config->current_context.empty());
  EXPECT_FALSE(config->client_options.has_value());
  ASSERT_TRUE(config->cli.has_value());
  EXPECT_EQ(*config->cli, CoreCliOptions{});
}

TEST(ClientConfigDecode, BinaryTaggedBytesAreBase64) {
  // The block scalar splits the Base64 text over two lines. With the line breaks removed it is
  // "YQE=", which decodes to the bytes 0x61 and 0x01.
  auto config = DecodeText(
      "cli:\n  discoverySources:\n    - k8s:\n        kubeConfigBytes: !!binary |\n          YQ\n          E=\n");
  ASSERT_TRUE(config.has_value()) << config.error().message();
  EXPECT_EQ(config->cli->discovery_sources[0].k8s->kube_config_bytes, "a\x01");
  // The percent sign is outside the Base64 alphabet, so decoding fails. The error must carry the
  // full key path, list index included.
  auto bad = DecodeText("cli: {discoverySources: [{k8s: {kubeConfigBytes: !!binary '%%%'}}]}\n");
  ASSERT_FALSE(bad.has_value());
  EXPECT_NE(bad.error().message().find("cli.discoverySources[0].k8s.kubeConfigBytes"), std::string::npos);
}

TEST(ClientConfigDecode, WrongKindsAndRepeatedKeysFailWithPositionAndPath) {
  struct Case {
    std::string text, want;
  };
  // Lines and columns count from one and point at the offending value: in "contexts: text" the
  // value follows ten characters, so it is at column 11. A repeated key is reported at its second
  // appearance along with the line of the first, and even under an unknown key, because the whole
  // document is searched for repeats before members are read.
  const Case cases[] = {
      {"contexts: text\n", "line 1, column 11: contexts: expected a sequence, found a scalar"},
      {"contexts: [plain]\n", "line 1, column 12: contexts[0]: expected a mapping, found a scalar"},
      {"contexts:\n  - name: [a]\n", "line 2, column 11: contexts[0].name: expected a text, found a sequence"},
      {"contexts: [{globalOpts: x}]\n", "contexts[0].globalOpts: expected a mapping, found a scalar"},
      {"contexts: [{globalOpts: {auth: {permissions: {a: b}}}}]\n",
       "contexts[0].globalOpts.auth.permissions: expected a sequence, found a mapping"},
      {"contexts: [{globalOpts: {auth: {expiration: tomorrow}}}]\n",
       "contexts[0].globalOpts.auth.expiration: expected a time such as 2006-01-02T15:04:05Z"},
      {"contexts: [{additionalMetadata: [a]}]\n",
       "contexts[0].additionalMetadata: expected a mapping, found a sequence"},
      {"contexts: [{additionalMetadata: {n: !!int x}}]\n",
       "contexts[0].additionalMetadata.n: the value cannot be read as !!int"},
      {"currentContext: {kubernetes: {a: b}}\n", "currentContext.kubernetes: expected a text, found a mapping"},
      {"currentContext: {[k]: v}\n", "currentContext: expected a text key, found a sequence"},
      {"clientOptions: {features: {vm: [x]}}\n", "clientOptions.features.vm: expected a mapping, found a sequence"},
      {"certs: {host: h}\n", "certs: expected a sequence, found a mapping"},
      {"cli: []\n", "cli: expected a mapping, found a sequence"},
      {"contexts:\n  - name: a\n    name: b\n", "line 3, column 5: mapping key \"name\" already defined at line 2"},
      {"ignored:\n  deep: {x: 1, x: 2}\n", "line 2, column 16: mapping key \"x\" already defined at line 2"},
  };
  for (const auto& c : cases) {
    auto config = DecodeText(c.text);
    ASSERT_FALSE(config.has_value()) << c.text;
    // The wanted text may be just a part of the message, so some cases leave the position out.
    EXPECT_NE(config.error().message().find(c.want), std::string::npos)
        << "text: " << c.text << "got: " << config.error().message();
  }
}

// A mapping stands where a text is expected, with the token as its key. The error may name the
// path and the kinds found, but nothing of the content.
TEST(ClientConfigDecode, ErrorsNeverQuoteValues) {
  auto config = DecodeText("contexts: [{globalOpts: {auth: {accessToken: {secret-token-value: 1}}}}]\n");
  ASSERT_FALSE(config.has_value());
  EXPECT_EQ(config.error().message().find("secret-token-value"), std::string::npos) << config.error().message();
}

// Three entries of currentContext name the same context, and two come back: the one under "other"
// is left out. Both remaining entries must lead to that one context, even though its own
// contextType is kubernetes.
TEST(ClientConfigDecode, ActiveContextsSurviveTheirRecord) {
  auto document = yaml::Parse(
      "contexts: [{name: a, contextType: kubernetes}]\ncurrentContext: {kubernetes: a, brevant: a, other: a}\n");
  ASSERT_TRUE(document.has_value());
  auto active = getAllActiveContextsMap(prepareClientConfigNode(*document));
  ASSERT_TRUE(active.has_value()) << active.error().message();
  ASSERT_EQ(active->size(), 2u);
  EXPECT_EQ(active->at("kubernetes"), active->at("brevant"));
  EXPECT_EQ(active->at("kubernetes")->name, "a");
}

}  // namespace
}  // namespace orx::config

namespace orx::config {
namespace {

// Time, zone and leading zeros may be left out; a missing time means midnight and a missing zone
// UTC. With the offset -5, 07:08:09.5 becomes 12:08:09 in UTC, the fraction not being printed. The
// quoted form works too, because the scalar's text is parsed whatever its tag.
TEST(ClientConfigDecode, ExpirationTakesEveryYamlTimestampForm) {
  const struct {
    std::string written, utc;
  } cases[] = {
      {"2024-05-06T07:08:09Z", "2024-05-06T07:08:09Z"}, {"'2024-05-06T07:08:09+02:00'", "2024-05-06T05:08:09Z"},
      {"2024-05-06", "2024-05-06T00:00:00Z"},           {"2024-5-6", "2024-05-06T00:00:00Z"},
      {"2024-05-06 07:08:09", "2024-05-06T07:08:09Z"},  {"2024-05-06 07:08:09.5 -5", "2024-05-06T12:08:09Z"},
      {"2024-05-06t07:08:09z", "2024-05-06T07:08:09Z"}, {"2024-05-06T7:8:9.123456789Z", "2024-05-06T07:08:09Z"},
  };
  for (const auto& c : cases) {
    auto config = DecodeText("contexts: [{globalOpts: {auth: {expiration: " + c.written + "}}}]\n");
    ASSERT_TRUE(config.has_value()) << c.written << ": " << config.error().message();
    const auto& expiration = config->contexts.at(0)->global_opts->auth->expiration;
    ASSERT_TRUE(expiration.has_value()) << c.written;
    EXPECT_EQ(text::FormatRFC3339UTC(*expiration), c.utc) << c.written;
  }
  // Refused are a month 13, a 30 February, an hour 25, a one-digit minute in the offset, a
  // two-digit year and a zone on a date without a time.
  for (const char* wrong : {"tomorrow", "2024-13-01", "2024-02-30", "2024-05-06T25:00:00Z", "2024-05-06T07:08:09+2:0",
                            "24-05-06", "2024-05-06Z"}) {
    EXPECT_FALSE(
        DecodeText(std::string("contexts: [{globalOpts: {auth: {expiration: '") + wrong + "'}}}]\n").has_value())
        << wrong;
  }
}

TEST(ClientConfigDecode, MergeKeysFillContexts) {
  // The merge key supplies the members a context does not write itself. Context b has its own
  // clusterOpts, so the shared one is not combined with it and "main" does not carry over. The
  // top-level "defaults" key is unknown to the schema and ignored, yet its anchor can still be
  // referred to.
  auto config = DecodeText(R"(
defaults: &k8s
  contextType: kubernetes
  clusterOpts: {endpoint: https://shared, context: main}
contexts:
  - <<: *k8s
    name: a
  - <<: *k8s
    name: b
    clusterOpts: {endpoint: https://own}
currentContext: {kubernetes: b}
)");
  ASSERT_TRUE(config.has_value()) << config.error().message();
  ASSERT_EQ(config->contexts.size(), 2u);
  EXPECT_EQ(config->contexts[0]->context_type, "kubernetes");
  EXPECT_EQ(config->contexts[0]->cluster_opts->endpoint, "https://shared");
  EXPECT_EQ(config->contexts[1]->context_type, "kubernetes");
  // The context's own clusterOpts replaces the merged one whole.
  EXPECT_EQ(config->contexts[1]->cluster_opts->endpoint, "https://own");
  EXPECT_EQ(config->contexts[1]->cluster_opts->context, "");
}

}  // namespace
}  // namespace orx::config
