#include "tests/support/yaml_test_suite.h"

#include <fstream>
#include <sstream>

namespace orx::testsupport {

std::vector<YamlSuiteCase> LoadYamlTestSuite(std::string* error) {
  const std::string path = std::string(ORX_SOURCE_DIR) + "/tests/data/yaml-test-suite.json";
  std::ifstream in(path);
  if (!in) {
    *error = path + " is missing: run scripts/install-deps --test";
    return {};
  }
  auto data = nlohmann::json::parse(in, nullptr, false);
  if (!data.is_array()) {
    *error = path + " is not a list of cases";
    return {};
  }
  std::vector<YamlSuiteCase> cases;
  for (const auto& c : data) {
    YamlSuiteCase out;
    out.id = c.value("id", "");
    out.name = c.value("name", "");
    out.yaml = c.value("yaml", "");
    out.fail = c.value("fail", false);
    if (c.contains("json") && c["json"].is_string()) {
      // A stream of several documents lists one JSON value per document; the first is the one
      // a reader of the first document sees.
      std::istringstream values(c["json"].get<std::string>());
      nlohmann::json first;
      try {
        values >> first;
        out.json = std::move(first);
      } catch (const nlohmann::json::exception&) {
        // An empty stream has no first value.
      }
    }
    cases.push_back(std::move(out));
  }
  return cases;
}

}  // namespace orx::testsupport
