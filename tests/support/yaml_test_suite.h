// The cases of the YAML test suite, as scripts/install-deps --test stores them.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orx::testsupport {

struct YamlSuiteCase {
  std::string id;  // "229Q", or "6XDY/1" for the second case of a test
  std::string name;
  std::string yaml;
  bool fail = false;  // readers must refuse the text
  // The first document as JSON, when the suite gives one.
  std::optional<nlohmann::json> json;
};

// Every case; an error message when the data is missing or unreadable.
std::vector<YamlSuiteCase> LoadYamlTestSuite(std::string* error);

}  // namespace orx::testsupport
