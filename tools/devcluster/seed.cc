/*
 * Turns the YAML seed text into a checked list of machines, or into an error that names the entry
 * at fault. LoadSeedFile reads the file and hands its text to ParseSeed, which checks the outer
 * shape and calls ParseMachine for each entry; duplicates are caught there, once the default
 * namespace has been filled in. The first error ends the parse, so a caller gets the whole list or
 * nothing.
 */
#include "tools/devcluster/seed.h"

#include <fmt/format.h>

#include <fstream>
#include <set>
#include <sstream>

#include "platform/net/dns_name.h"
#include "platform/text/quote.h"
#include "platform/yaml/parse.h"
#include "tools/devcluster/options.h"

namespace orx::devcluster {
namespace {

using yaml::Node;

// The value under `key` in a mapping, or null.
const Node* Member(const Node& map, std::string_view key) {
  // A mapping's children alternate between key and value, so the step is two and `i + 1` guards
  // the value's index. The first matching key wins. The returned pointer belongs to the tree and
  // dies with it.
  for (std::size_t i = 0; i + 1 < map.children.size(); i += 2) {
    if (map.children[i]->kind == Node::Kind::kScalar && map.children[i]->value == key) return map.children[i + 1].get();
  }
  return nullptr;
}

// A missing key, a null and an empty text all come back as "", so callers choose the default for
// all three alike.
errors::Result<std::string> ScalarAt(const Node& node, const char* key, std::size_t index) {
  const Node* value = Member(node, key);
  if (value == nullptr || value->kind == Node::Kind::kNull) return std::string();
  if (value->kind != Node::Kind::kScalar) return errors::Fail(fmt::format("machines[{}].{}: want a text", index, key));
  return value->value;
}

errors::Result<SeedMachine> ParseMachine(const Node& node, std::size_t index, const std::string& default_namespace) {
  if (node.kind != Node::Kind::kMapping) return errors::Fail(fmt::format("machines[{}]: want a mapping", index));
  SeedMachine m;
  for (const char* key : {"name", "namespace", "powerState", "imageName", "className"}) {
    auto value = ScalarAt(node, key, index);
    if (!value) return errors::Fail(value.error());
    std::string k = key;
    if (k == "name") m.name = *value;
    if (k == "namespace") m.namespace_name = value->empty() ? default_namespace : *value;
    // An empty value leaves the struct's own "PoweredOn" in place.
    if (k == "powerState" && !value->empty()) m.power_state = *value;
    if (k == "imageName") m.image_name = *value;
    if (k == "className") m.class_name = *value;
  }
  // A missing name is not reported by ScalarAt; it arrives here as an empty text and is judged as
  // a name.
  if (!net::IsDns1123Subdomain(m.name))
    return errors::Fail(fmt::format("machines[{}]: invalid name {}", index, text::Quote(m.name)));
  if (!net::IsDns1123Label(m.namespace_name)) {
    return errors::Fail(fmt::format("machines[{}]: invalid namespace {}", index, text::Quote(m.namespace_name)));
  }
  // Both spellings are read. When an entry has both, their modes add up in m.faults, those of
  // "fault" first.
  for (const char* key : {"fault", "faults"}) {
    const Node* faults = Member(node, key);
    if (faults == nullptr) continue;
    std::vector<std::string> modes;
    if (faults->kind == Node::Kind::kScalar) {
      modes.push_back(faults->value);
    } else if (faults->kind == Node::Kind::kSequence) {
      for (const auto& f : faults->children) {
        if (f->kind != Node::Kind::kScalar) return errors::Fail(fmt::format("machines[{}].{}: want texts", index, key));
        modes.push_back(f->value);
      }
    } else {
      return errors::Fail(fmt::format("machines[{}].{}: want a text or a list", index, key));
    }
    for (const auto& mode : modes) {
      if (auto st = AddFault(mode, m.faults); !st)
        return errors::Fail(fmt::format("machines[{}]: {}", index, st.error().message()));
    }
  }
  return m;
}

}  // namespace

errors::Result<std::vector<SeedMachine>> ParseSeed(const std::string& yaml, const std::string& default_namespace) {
  std::vector<SeedMachine> machines;
  auto document = yaml::Parse(yaml);
  if (!document) return errors::Fail(fmt::format("seed: {}", document.error().message()));
  // An empty document, like a missing or null "machines" below, means a cluster without machines
  // and is no error.
  if (!document->root || document->root->kind == Node::Kind::kNull) return machines;
  const Node& root = *document->root;
  if (root.kind != Node::Kind::kMapping) return errors::Fail("seed: want a mapping with \"machines\"");
  const Node* list = Member(root, "machines");
  if (list == nullptr || list->kind == Node::Kind::kNull) return machines;
  if (list->kind != Node::Kind::kSequence) return errors::Fail("seed: \"machines\" must be a list");
  // Keyed by namespace and name, so two namespaces may each have a web-1. With the default
  // namespace "default", an entry that omits its namespace clashes with one that spells out
  // "default".
  std::set<std::pair<std::string, std::string>> seen;
  for (std::size_t i = 0; i < list->children.size(); ++i) {
    auto m = ParseMachine(*list->children[i], i, default_namespace);
    if (!m) return errors::Fail(errors::Wrap("seed", m.error()));
    if (!seen.emplace(m->namespace_name, m->name).second) {
      return errors::Fail(fmt::format("seed: machine {}/{} appears twice", m->namespace_name, m->name));
    }
    machines.push_back(std::move(*m));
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
