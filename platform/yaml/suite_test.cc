// The YAML layer against the YAML test suite: every invalid text refused, every valid one read
// to the tree the suite gives.
#include <gtest/gtest.h>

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

TEST(YamlTestSuite, EveryValidTextReadsToTheSuitesTree) {
  int compared = 0;
  for (const auto& c : Suite()) {
    if (c.fail) continue;
    auto document = Parse(c.yaml);
    ASSERT_TRUE(document.has_value()) << c.id << " (" << c.name << "): " << document.error().message();
    if (!c.json) continue;
    ASSERT_TRUE(document->root) << c.id;
    auto tree = ToJson(*document->root);
    ASSERT_TRUE(tree.has_value()) << c.id << ": " << tree.error().message();
    EXPECT_EQ(*tree, *c.json) << c.id << " (" << c.name << ")\n" << c.yaml;
    ++compared;
  }
  // Every valid case whose JSON holds a value: none is left out.
  EXPECT_EQ(compared, 266);
}

}  // namespace
}  // namespace orx::yaml
