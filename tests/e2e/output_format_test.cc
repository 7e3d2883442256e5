// -o/--output on both roads: standard output holds the result alone, in a shape scripts rely on.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "platform/text/json_decode.h"
#include "platform/yaml/json.h"
#include "platform/yaml/parse.h"
#include "tests/e2e/e2e_helpers.h"

namespace orx::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

// A current brevant context puts a run on the portal road. With projectName already set to p1, the
// URL can be built without a question.
const std::string kPortalConfig =
    "contexts:\n  - name: portal\n    contextType: brevant\n    additionalMetadata: {projectName: p1}\n"
    "currentContext:\n  brevant: portal\n";
// The last three segments are the project from kPortalConfig, the namespace and the machine, so
// this changes together with that config and the machine the tests start.
const std::string kPortalUrl = "https://127.0.0.1/automation/#/machines/remote-console/p1/default/web-1";

// The result as a tree, whichever format it came in; null when it does not parse.
nlohmann::json Tree(const std::string& format, const std::string& out) {
  // A failed decode becomes a JSON null instead of an exception, so the caller's is_object()
  // assertion fails with the run's description.
  if (format == "json") return text::DecodeJson(out).value_or(nlohmann::json());
  auto document = yaml::Parse(out);
  // The root is checked before it is dereferenced, since a parse can succeed without giving one;
  // nullptr converts to a JSON null.
  if (!document || !document->root) return nullptr;
  return yaml::ToJson(*document->root).value_or(nlohmann::json());
}

// One cluster serves 2 roads x 3 formats x 2 flag sets = 12 runs, each with its own label in
// `what`.
TEST(OutputFormat, StdoutHoldsTheResultAloneOnBothRoads) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  // Read before the loop overwrites the file, so that the console-request pass can write the same
  // text back.
  const std::string console_config = testsupport::ReadFile(cluster.orx_config_path());
  for (const bool portal : {false, true}) {
    ASSERT_TRUE(testsupport::WriteFile(cluster.orx_config_path(), portal ? kPortalConfig : console_config));
    for (const std::string format : {"url", "json", "yaml"}) {
      // --short and --verbose change nothing on standard output.
      for (const std::vector<std::string>& extra :
           {std::vector<std::string>{}, std::vector<std::string>{"--short", "--verbose", "5"}}) {
        std::vector<std::string> args = {"web-console", "web-1", "-o", format};
        args.insert(args.end(), extra.begin(), extra.end());
        auto run = RunVm(cluster, args);
        const std::string what = format + (portal ? " portal" : " console-request") + " " +
                                 testing::PrintToString(extra) + "\n" + run.Describe();
        ASSERT_EQ(run.exit_code, 0) << what;
        // Progress only when a verbosity is asked for, and never on standard output.
        if (extra.empty()) {
          EXPECT_EQ(run.err, "") << what;
        } else {
          EXPECT_THAT(run.err, HasSubstr("[i] Successfully set up kube config\n")) << what;
        }
        if (format == "url") {
          if (portal) {
            EXPECT_EQ(run.out, kPortalUrl + "\n") << what;
          } else {
            // MatchesRegex must match the whole output, so a second line or a space in the URL
            // fails. The query differs per run and is left open.
            EXPECT_THAT(run.out, MatchesRegex("https://127\\.0\\.0\\.1/vm/web-console\\?[^\n ]+\n")) << what;
          }
          continue;
        }
        auto tree = Tree(format, run.out);
        ASSERT_TRUE(tree.is_object()) << what;
        std::vector<std::string> keys;
        // This tree does not keep the order of the keys, so only the exact set is checked here;
        // the next test compares the order.
        for (const auto& [key, value] : tree.items()) keys.push_back(key);
        EXPECT_THAT(keys, ::testing::UnorderedElementsAre("url", "expiry", "road", "machine", "request")) << what;
        EXPECT_EQ(tree["machine"], (nlohmann::json{{"name", "web-1"}, {"namespace", "default"}})) << what;
        if (portal) {
          EXPECT_EQ(tree["url"], kPortalUrl) << what;
          EXPECT_EQ(tree["road"], "portal") << what;
          // On a non-const tree, operator[] inserts null for a missing key. It is the key check
          // above that tells an explicit null from an absent field.
          EXPECT_TRUE(tree["expiry"].is_null()) << what;
          EXPECT_TRUE(tree["request"].is_null()) << what;
          continue;
        }
        EXPECT_EQ(tree["road"], "console-request") << what;
        // An assertion rather than an expectation, because get<std::string>() throws on a value
        // that is not a string.
        ASSERT_TRUE(tree["url"].is_string()) << what;
        EXPECT_EQ(QueryParam(tree["url"].get<std::string>(), "namespace"), "default") << what;
        ASSERT_TRUE(tree["expiry"].is_string()) << what;
        // Only the shape is checked, as in 2031-04-09T08:15:30Z, where the time is eight digits
        // and colons.
        EXPECT_THAT(tree["expiry"].get<std::string>(), MatchesRegex("20[0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9:]{8}Z"));
        ASSERT_TRUE(tree["request"].is_object()) << what;
        // A missing name falls back to "", which the pattern rejects; web-1-x7k2p would pass.
        EXPECT_THAT(tree["request"].value("name", ""), MatchesRegex("web-1-[a-z0-9]{5}")) << what;
        EXPECT_EQ(tree["request"].value("namespace", ""), "default") << what;
        // Only the URL's own ticket: no key, no response, nothing more.
        EXPECT_THAT(run.out, Not(HasSubstr("KEY"))) << what;
      }
    }
  }
}

// The text is compared whole because parsing would hide order and indentation. The portal road
// suits this: its result has no expiry or generated name that changes between runs.
TEST(OutputFormat, JsonIsIndentedInTheDocumentedOrder) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  ASSERT_TRUE(testsupport::WriteFile(cluster.orx_config_path(), kPortalConfig));
  auto json = RunVm(cluster, {"web-console", "web-1", "--output=json"});
  ASSERT_EQ(json.exit_code, 0) << json.Describe();
  EXPECT_EQ(json.out, "{\n  \"url\": \"" + kPortalUrl +
                          "\",\n  \"expiry\": null,\n  \"road\": \"portal\",\n  \"machine\": {\n"
                          "    \"name\": \"web-1\",\n    \"namespace\": \"default\"\n  },\n  \"request\": null\n}\n");
  // The value is attached to the short flag here and follows "=" above, so these runs also cover
  // spellings other than "-o json".
  auto yaml = RunVm(cluster, {"web-console", "web-1", "-oyaml"});
  ASSERT_EQ(yaml.exit_code, 0) << yaml.Describe();
  EXPECT_EQ(yaml.out, "url: " + kPortalUrl +
                          "\nexpiry: null\nroad: portal\nmachine:\n  name: web-1\n  namespace: default\n"
                          "request: null\n");
}

TEST(OutputFormat, UnknownFormatIsAUsageErrorBeforeAnyRequest) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
  auto run = RunVm(cluster, {"web-console", "web-1", "-o", "xml"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  // Comparing all of standard error also shows that no progress line came before the refusal.
  EXPECT_EQ(run.err,
            "Error: invalid argument \"xml\" for \"-o, --output\" flag: must be one of url, json, yaml\n"
            "[i] Run 'orx vm --help' for usage\n");
  EXPECT_TRUE(cluster.RequestLog().empty());
}

}  // namespace
}  // namespace orx::e2e
