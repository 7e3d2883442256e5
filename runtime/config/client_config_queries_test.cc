// The context and feature-flag queries of a ClientConfig record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/config/types/client_config.h"
#include "runtime/config/types/json_form.h"

namespace orx::config::types {
namespace {

// Sets just the name and type; tests that need options or metadata add them to the returned
// context.
ContextPtr MakeContext(std::string name, ContextType type) {
  auto ctx = std::make_shared<Context>();
  ctx->name = std::move(name);
  ctx->context_type = std::move(type);
  return ctx;
}

TEST(ClientConfigContexts, LookupIsByExactNameAndTheFirstMatchWins) {
  ClientConfig config;
  auto first = MakeContext("dup", kContextTypeKubernetes);
  // The null entry comes first, so a lookup has to step over it before it reaches either "dup".
  // The two share a name but differ in type, and the earlier one is expected.
  config.contexts = {nullptr, first, MakeContext("dup", kContextTypeBrevant), MakeContext("Other", "x")};
  auto found = config.GetContext("dup");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, first);  // the record's own entry, not a copy
  EXPECT_TRUE(config.HasContext("Other"));
  EXPECT_FALSE(config.HasContext("other"));
  EXPECT_FALSE(config.HasContext(""));  // never matches the null entry
  // The name is quoted and escaped in the message, so a quote or newline in it cannot break the
  // line: the newline appears as a backslash and an n.
  EXPECT_EQ(config.GetContext("no\"pe\n").error().message(), R"(could not find context "no\"pe\n")");
}

TEST(ClientConfigContexts, ActiveContextErrors) {
  ClientConfig config;
  config.contexts = {MakeContext("a", kContextTypeKubernetes)};
  // Covers two kinds of failure. "kubernetes" names a context that is not in the list, while
  // "brevant" is present but empty, which gives the same error as "other", a key with no entry at
  // all.
  config.current_context = {{"kubernetes", "missing"}, {"brevant", ""}};
  EXPECT_EQ(config.GetActiveContext("kubernetes").error().message(),
            R"(unable to get current context: could not find context "missing")");
  EXPECT_EQ(config.GetActiveContext("brevant").error().message(), R"(no current context set for type "brevant")");
  EXPECT_EQ(config.GetActiveContext("other").error().message(), R"(no current context set for type "other")");
  // The map leaves out types whose lookup fails instead of passing the error on, so a dangling
  // name looks the same here as no active context.
  EXPECT_TRUE(config.GetAllActiveContextsMap().empty());
}

TEST(ClientConfigContexts, ActiveMapHoldsOnlySupportedTypesAndIgnoresTheContextsOwnType) {
  ClientConfig config;
  auto k8s = MakeContext("k", kContextTypeBrevant);  // its own type differs from its key
  auto portal = MakeContext("p", kContextTypeBrevant);
  auto custom = MakeContext("c", "custom");
  config.contexts = {k8s, portal, custom};
  // The key in current_context decides the type under which a context is active: "k" is found
  // under "kubernetes" although it calls itself brevant.
  config.current_context = {{"kubernetes", "k"}, {"brevant", "p"}, {"custom", "c"}};

  // An unsupported type can still be asked for by name; only the map and the list of all active
  // contexts leave it out.
  EXPECT_EQ(*config.GetActiveContext("custom"), custom);
  auto active = config.GetAllActiveContextsMap();
  EXPECT_EQ(active, (ActiveContextMap{{"kubernetes", k8s}, {"brevant", portal}}));
  EXPECT_THAT(config.GetAllActiveContextsList(), ::testing::UnorderedElementsAre("k", "p"));
}

TEST(ClientConfigContexts, SetActiveContextKeepsTheEntryEvenWhenTheContextIsMissing) {
  ClientConfig config;
  config.contexts = {MakeContext("a", kContextTypeKubernetes)};
  EXPECT_TRUE(config.SetActiveContext("kubernetes", "a").has_value());
  EXPECT_EQ(config.GetAllActiveContextsMap().size(), 1u);

  // The failure is reported, but the new name has already replaced "a". The type therefore has no
  // active context afterwards, and a caller that needs the old choice must put it back itself.
  auto missing = config.SetActiveContext("kubernetes", "b");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), R"(could not find context "b")");
  EXPECT_EQ(config.current_context.at("kubernetes"), "b");
  EXPECT_TRUE(config.GetAllActiveContextsMap().empty());
}

TEST(ClientConfigOptions, EnvConfigurations) {
  ClientConfig config;
  // An absent env gives no value in both earlier stages: with no client options, and with options
  // that hold no env.
  EXPECT_FALSE(config.GetEnvConfigurations().has_value());
  config.client_options = ClientOptions{};
  EXPECT_FALSE(config.GetEnvConfigurations().has_value());
  config.client_options->env = EnvMap{{"A", "1"}};
  EXPECT_EQ(config.GetEnvConfigurations(), (EnvMap{{"A", "1"}}));
}

TEST(ClientConfigFeatures, SplitFeaturePath) {
  auto ok = ClientConfig::SplitFeaturePath("features.p.f");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, (std::pair<std::string, std::string>("p", "f")));
  EXPECT_EQ(ClientConfig::SplitFeaturePath("feature.p.f").error().message(),
            "unsupported feature config path parameter [feature] (was expecting 'features.<plugin>.<feature>')");
  // The number of parts is checked before the prefix, so the empty path gets the three-part
  // message and not the one about "features". In "features.p.f." the final dot adds a fourth,
  // empty part, which is refused as well.
  for (const char* path : {"features.p", "features.p.f.g", "", "features.p.f."}) {
    EXPECT_EQ(ClientConfig::SplitFeaturePath(path).error().message(),
              std::string("unable to parse feature name config parameter into three parts [") + path +
                  "]  (was expecting features.<plugin>.<feature>)");
  }
}

TEST(ClientConfigFeatures, FlagValues) {
  ClientConfig config;
  // With no client options, listing the flags is an error, while asking for one flag just says it
  // is off.
  EXPECT_EQ(config.GetAllFeatureFlags().error().message(), "not found");
  EXPECT_FALSE(*config.IsConfigFeatureActivated("features.p.f"));

  config.client_options = ClientOptions{};
  // The values mix spellings of true and false with two odd ones: "yes", which is not accepted as
  // a boolean, and an empty string, which counts as false.
  config.client_options->features = std::map<std::string, FeatureMap>{
      {"p", {{"on", "true"}, {"off", "False"}, {"t", "T"}, {"zero", "0"}, {"yes", "yes"}, {"empty", ""}}}};
  struct Case {
    std::string path;
    bool want;
    std::string want_error;
  };
  // An empty value, an unknown feature and an unknown plugin all mean off without an error. Only
  // text that is present but cannot be parsed fails, and its message names both path and value.
  const Case cases[] = {
      {"features.p.on", true, ""},
      {"features.p.off", false, ""},
      {"features.p.t", true, ""},
      {"features.p.zero", false, ""},
      {"features.p.empty", false, ""},
      {"features.p.absent", false, ""},
      {"features.q.on", false, ""},
      {"features.p.yes", false,
       R"(error converting features.p.yes entry 'yes' to boolean value: parsing "yes": invalid syntax)"},
  };
  for (const auto& c : cases) {
    auto got = config.IsConfigFeatureActivated(c.path);
    if (c.want_error.empty()) {
      ASSERT_TRUE(got.has_value()) << c.path << ": " << got.error().message();
      EXPECT_EQ(*got, c.want) << c.path;
    } else {
      ASSERT_FALSE(got.has_value()) << c.path;
      EXPECT_EQ(got.error().message(), c.want_error);
    }
  }
  EXPECT_TRUE(config.IsFeatureFlagSet("p", "off"));  // any non-empty text counts as set
  EXPECT_FALSE(config.IsFeatureFlagSet("p", "empty"));
  EXPECT_FALSE(config.IsFeatureFlagSet("q", "on"));
  // Six is the number of entries stored under "p", including the empty one that IsFeatureFlagSet
  // reports as not set.
  EXPECT_EQ(config.GetAllFeatureFlags()->at("p").size(), 6u);
}

TEST(ClientConfigJson, MembersInSchemaOrderEmptyOnesLeftOutButAuthTypeKept) {
  ClientConfig config;
  auto ctx = MakeContext("c", kContextTypeBrevant);
  ctx->global_opts.emplace().endpoint = "https://portal";
  ctx->global_opts->auth.emplace();
  // Given with projectName first but expected with n first: metadata keys come out sorted, unlike
  // the schema's own members.
  ctx->additional_metadata = {{"projectName", "p1"}, {"n", 3}};
  config.contexts = {ctx};
  config.current_context = {{"brevant", "c"}};
  KubernetesDiscovery k8s;
  k8s.name = "k";
  // The bytes 0x61 0x01 become "YQE=" in the JSON form.
  k8s.kube_config_bytes = "a\x01";
  config.cli.emplace().discovery_sources.emplace_back().k8s = k8s;
  EXPECT_EQ(ToJson(config).dump(),
            R"({"contexts":[{"name":"c","contextType":"brevant","globalOpts":{"endpoint":"https://portal",)"
            R"("auth":{"type":""}},"additionalMetadata":{"n":3,"projectName":"p1"}}],)"
            R"("currentContext":{"brevant":"c"},"cli":{"discoverySources":[{"k8s":{"name":"k",)"
            R"("kubeConfigBytes":"YQE="}}]}})");
  EXPECT_EQ(ToJson(ClientConfig{}).dump(), "{}");
}

}  // namespace
}  // namespace orx::config::types
