/*
 * Puts the stricter rules of kubeconfigs on top of the shared YAML parser. Parse runs that parser
 * under fixed limits and then has CheckKeys walk the tree, refusing a mapping whose own keys are
 * equal once lower-cased. Find compares keys by the same lowering, so among a mapping's own keys
 * at most one can match. Both rely on children lying flat as key, value, key, value, hence their
 * steps of two.
 */
#include "platform/kube/loading/yaml_tree.h"

#include <fmt/format.h>

#include <set>

#include "platform/text/quote.h"
#include "platform/yaml/json.h"
#include "platform/yaml/parse.h"

namespace orx::kube::loading::yaml {

namespace {

// Kubeconfigs are read up to 16 MiB; aliases let a small document name the same subtree many
// times, so the expanded size is bounded too.
constexpr orx::yaml::Limits kLimits{.max_bytes = 16u << 20, .max_depth = 200, .max_nodes = 200'000};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsText(const Node& node) { return node.kind == Node::Kind::kScalar || node.kind == Node::Kind::kNull; }

// Every mapping's own keys are unique without regard to case; nodes shared through aliases are
// checked once.
errors::Status CheckKeys(const Node& node, std::set<const Node*>& seen) {
  // A node is marked by its address before its children are visited, so a subtree reached through
  // many aliases costs one walk, not one for each alias.
  if (node.kind == Node::Kind::kScalar || node.kind == Node::Kind::kNull || !seen.insert(&node).second) return {};
  if (node.kind == Node::Kind::kMapping) {
    std::set<std::string> keys;
    // Only the first `own_children` entries are compared with each other. Find runs over all
    // children and returns the first match, so an own key is met before an equal one further back.
    for (std::size_t i = 0; i + 1 < node.own_children; i += 2) {
      const Node& key = *node.children[i];
      // A key that is itself a mapping or a list has no text to compare and is passed over.
      if (IsText(key) && !keys.insert(Lower(key.value)).second) {
        return errors::Fail(fmt::format("{}: key {} is repeated", Where(key), text::Quote(key.value)));
      }
    }
  }
  for (const auto& child : node.children) {
    if (auto s = CheckKeys(*child, seen); !s) return s;
  }
  return {};
}

}  // namespace

errors::Result<orx::yaml::NodePtr> Parse(std::string_view text) {
  auto document = orx::yaml::Parse(text, kLimits);
  if (!document) return errors::Fail("yaml: " + document.error().message());
  // A document without a root becomes a default-constructed node, so callers get a node to look at
  // rather than a null pointer.
  if (!document->root) return std::make_shared<const Node>();
  std::set<const Node*> seen;
  if (auto s = CheckKeys(*document->root, seen); !s) return errors::Fail(s.error());
  return orx::yaml::NodePtr(document->root);
}

std::string Where(const Node& node) {
  if (node.line == 0) return "(unknown position)";
  return fmt::format("line {}, column {}", node.line, node.column);
}

std::string KindName(const Node& node) {
  switch (node.kind) {
    case Node::Kind::kNull:
      return "null";
    case Node::Kind::kMapping:
      return "a mapping";
    case Node::Kind::kSequence:
      return "a list";
    case Node::Kind::kScalar:
      break;
  }
  return "a text";
}

std::optional<orx::yaml::NodePtr> Find(const Node& map, std::string_view key) {
  if (map.kind != Node::Kind::kMapping) return std::nullopt;
  std::string wanted = Lower(key);
  for (std::size_t i = 0; i + 1 < map.children.size(); i += 2) {
    const Node& k = *map.children[i];
    if (IsText(k) && Lower(k.value) == wanted) return map.children[i + 1];
  }
  return std::nullopt;
}

errors::Result<nlohmann::json> ToJson(const Node& node) { return orx::yaml::ToJson(node); }

}  // namespace orx::kube::loading::yaml
