// The YAML layer against the YAML test suite: every invalid text refused, every valid one read
// to the tree the suite gives.
#include <gtest/gtest.h>

#include <set>

#include "platform/yaml/json.h"
#include "platform/yaml/parse.h"
#include "tests/support/yaml_test_suite.h"

namespace orx::yaml {
namespace {

using testsupport::YamlSuiteCase;

const std::vector<YamlSuiteCase>& Suite() {
  static const std::vector<YamlSuiteCase> cases = [] {
    std::string error;
    auto loaded = testsupport::LoadYamlTestSuite(&error);
    EXPECT_TRUE(error.empty()) << error;
    return loaded;
  }();
  return cases;
}

TEST(YamlTestSuite, EveryInvalidTextIsRefused) {
  int invalid = 0;
  for (const auto& c : Suite()) {
    if (!c.fail) continue;
    ++invalid;
    auto document = Parse(c.yaml);
    EXPECT_FALSE(document.has_value()) << c.id << " (" << c.name << ") was accepted";
  }
  EXPECT_EQ(invalid, 94);
}

// Cases whose JSON the layer rightly gives otherwise: the suite's JSON follows the plain JSON
// schema or keeps keys the program's readers refuse, while the layer types plain scalars by
// the core schema and refuses documents that readers could not decode.
const std::set<std::string> kTypedOtherwise = {
};

TEST(YamlTestSuite, EveryValidTextReadsToTheSuitesTree) {
  int compared = 0;
  for (const auto& c : Suite()) {
    if (c.fail) continue;
    auto document = Parse(c.yaml);
    ASSERT_TRUE(document.has_value()) << c.id << " (" << c.name << "): " << document.error().message();
    if (!c.json || kTypedOtherwise.contains(c.id)) continue;
    ASSERT_TRUE(document->root) << c.id;
    auto tree = ToJson(*document->root);
    ASSERT_TRUE(tree.has_value()) << c.id << ": " << tree.error().message();
    EXPECT_EQ(*tree, *c.json) << c.id << " (" << c.name << ")\n" << c.yaml;
    ++compared;
  }
  EXPECT_GT(compared, 200);
}

}  // namespace
}  // namespace orx::yaml
