#include "tools/devcluster/seed.h"

#include <yaml-cpp/yaml.h>

#include <fmt/format.h>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/text/quote.h"
#include "tools/devcluster/options.h"

namespace orx::devcluster {
namespace {

errors::Result<std::string> ScalarAt(const YAML::Node& node, const char* key, std::size_t index) {
  YAML::Node value = node[key];
  if (!value) return std::string();
  if (!value.IsScalar()) return errors::Fail(fmt::format("machines[{}].{}: want a text", index, key));
  return value.as<std::string>();
}

errors::Result<SeedMachine> ParseMachine(const YAML::Node& node, std::size_t index, const std::string& default_namespace) {
  if (!node.IsMap()) return errors::Fail(fmt::format("machines[{}]: want a mapping", index));
  SeedMachine m;
  for (const char* key : {"name", "namespace", "powerState", "imageName", "className"}) {
    auto value = ScalarAt(node, key, index);
    if (!value) return errors::Fail(value.error());
    std::string k = key;
    if (k == "name") m.name = *value;
    if (k == "namespace") m.namespace_name = value->empty() ? default_namespace : *value;
    if (k == "powerState" && !value->empty()) m.power_state = *value;
    if (k == "imageName") m.image_name = *value;
    if (k == "className") m.class_name = *value;
  }
  if (!IsDnsSubdomain(m.name)) return errors::Fail(fmt::format("machines[{}]: invalid name {}", index, text::Quote(m.name)));
  if (!IsDnsLabel(m.namespace_name)) {
    return errors::Fail(fmt::format("machines[{}]: invalid namespace {}", index, text::Quote(m.namespace_name)));
  }
  for (const char* key : {"fault", "faults"}) {
    YAML::Node faults = node[key];
    if (!faults) continue;
    std::vector<std::string> modes;
    if (faults.IsScalar()) {
      modes.push_back(faults.as<std::string>());
    } else if (faults.IsSequence()) {
      for (const auto& f : faults) {
        if (!f.IsScalar()) return errors::Fail(fmt::format("machines[{}].{}: want texts", index, key));
        modes.push_back(f.as<std::string>());
      }
    } else {
      return errors::Fail(fmt::format("machines[{}].{}: want a text or a list", index, key));
    }
    for (const auto& mode : modes) {
      if (auto st = AddFault(mode, m.faults); !st) return errors::Fail(fmt::format("machines[{}]: {}", index, st.error().message()));
    }
  }
  return m;
}

}  // namespace

errors::Result<std::vector<SeedMachine>> ParseSeed(const std::string& yaml, const std::string& default_namespace) {
  std::vector<SeedMachine> machines;
  try {
    YAML::Node root = YAML::Load(yaml);
    if (!root || root.IsNull()) return machines;
    if (!root.IsMap()) return errors::Fail("seed: want a mapping with \"machines\"");
    YAML::Node list = root["machines"];
    if (!list || list.IsNull()) return machines;
    if (!list.IsSequence()) return errors::Fail("seed: \"machines\" must be a list");
    std::set<std::pair<std::string, std::string>> seen;
    for (std::size_t i = 0; i < list.size(); ++i) {
      auto m = ParseMachine(list[i], i, default_namespace);
      if (!m) return errors::Fail(errors::Wrap("seed", m.error()));
      if (!seen.emplace(m->namespace_name, m->name).second) {
        return errors::Fail(fmt::format("seed: machine {}/{} appears twice", m->namespace_name, m->name));
      }
      machines.push_back(std::move(*m));
    }
  } catch (const YAML::Exception& e) {
    return errors::Fail(fmt::format("seed: {}", e.what()));
  }
  return machines;
}

errors::Result<std::vector<SeedMachine>> LoadSeedFile(const std::string& path, const std::string& default_namespace) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return errors::Fail(fmt::format("seed: cannot read {}", text::Quote(path)));
  std::ostringstream text;
  text << in.rdbuf();
  return ParseSeed(text.str(), default_namespace);
}

}  // namespace orx::devcluster
