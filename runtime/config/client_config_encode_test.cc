// The YAML text form of a ClientConfig reads back as the same record.
#include "runtime/config/client_config_encode.h"

#include <gtest/gtest.h>

#include "runtime/config/client_config_decode.h"
#include "runtime/config/internal.h"

namespace orx::config {
namespace {

using namespace types;

// Fills a record with values that are easily changed on the way through YAML: strings that look
// like other types, bytes that are not text, and empty strings beside filled ones.
ClientConfig RichConfig() {
  ClientConfig config;
  auto ctx = std::make_shared<Context>();
  ctx->name = "true";  // text that would read as another type unquoted
  ctx->context_type = kContextTypeBrevant;
  GlobalServerAuth auth;
  // Unquoted, these would read as null, numbers, a list item, a mapping or a comment, or would
  // lose their outer spaces, so each has to come back as the same string.
  auth.permissions = {"",     "null",  "123",      "0x1F",        "1e3",       ".inf",    "- item",
                      "a: b", "#hash", " padded ", "line\nbreak", "tab\there", "ünïcødé", "quote\"and\\slash",
                      "~",    "yes"};
  auth.expiration = *text::ParseRFC3339("2025-01-31T13:05:09Z");
  ctx->global_opts.emplace().endpoint = "https://p";
  ctx->global_opts->auth = auth;
  // 18446744073709551615 is 2^64-1, which fits only an unsigned 64-bit integer. The string "false"
  // stands beside the boolean false to show that the two stay apart.
  ctx->additional_metadata = {{"projectName", "p1"},
                              {"n", -7},
                              {"big", 18446744073709551615ull},
                              {"f", 1.25},
                              {"b", false},
                              {"z", nullptr},
                              {"s", "false"},
                              {"nested", nlohmann::json::parse(R"({"a": [1, "2", {"c": null}], "": "empty key"})")}};
  config.contexts = {ctx};
  config.current_context = {{"brevant", "true"}};
  config.client_options.emplace().features = std::map<std::string, FeatureMap>{{"vm", {{"f", "1"}}}};
  config.client_options->env = EnvMap{{"E", ""}};
  CoreCliOptions& cli = config.cli.emplace();
  cli.zalt_opt_in = "no";
  KubernetesDiscovery& k8s = cli.discovery_sources.emplace_back().k8s.emplace();
  k8s.name = "k";
  // The length is given because the first byte is NUL; without it the string would end there and
  // be empty.
  k8s.kube_config_bytes = std::string("\x00\xff\x01", 3);  // not text: written as !!binary
  cli.discovery_sources.emplace_back().local = LocalDiscovery{"l", "/p"};
  cli.telemetry = TelemetryOptions{"s"};
  config.certs = {Cert{"h", "", "true", ""}};
  return config;
}

TEST(ClientConfigEncode, RoundTripsThroughYamlText) {
  ClientConfig config = RichConfig();
  auto document = convertObjectToNode(config);
  ASSERT_TRUE(document.has_value()) << document.error().message();
  auto back = DecodeClientConfig(*document);
  ASSERT_TRUE(back.has_value()) << back.error().message() << "\n" << *ToYaml(config);
  EXPECT_EQ(*back, config) << *ToYaml(config);
}

TEST(ClientConfigEncode, EmptyMembersAreLeftOutIncludingTheAuthType) {
  EXPECT_EQ(*ToYaml(ClientConfig{}), "{}\n");
  Context ctx;
  ctx.name = "c";
  // Here auth is present but its type is empty. The YAML form drops the type yet keeps auth itself
  // as {}, whereas the JSON form writes "type":"".
  ctx.global_opts.emplace().auth.emplace();
  EXPECT_EQ(*ToYaml(ctx), "name: c\nglobalOpts:\n  auth:\n    {}\n");
}

}  // namespace
}  // namespace orx::config
