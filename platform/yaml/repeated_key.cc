/*
 * Searches a YAML tree for a key named twice in one mapping. A recursive walk checks each
 * mapping's keys before going into its children, so a repeat in an outer mapping is reported ahead
 * of one nested inside it.
 */
#include "platform/yaml/repeated_key.h"

#include <map>
#include <set>
#include <string>

namespace orx::yaml {

namespace {

bool IsText(const Node& node) { return node.kind == Node::Kind::kScalar || node.kind == Node::Kind::kNull; }

std::optional<RepeatedKey> Walk(const Node& node, bool fold_case, std::set<const Node*>& seen) {
  // The set of visited nodes keeps a heavily aliased tree from being walked once per reference.
  if (IsText(node) || !seen.insert(&node).second) return std::nullopt;
  if (node.kind == Node::Kind::kMapping) {
    std::map<std::string, const Node*> keys;
    // Merged-in pairs lie beyond own_children and are left out.
    for (std::size_t i = 0; i + 1 < node.own_children; i += 2) {
      const Node& key = *node.children[i];
      if (!IsText(key)) continue;
      // Only the text is compared, so a plain 1 and a quoted "1" count as the same key. On a
      // clash, emplace leaves the earlier entry in place, which supplies the first naming.
      auto [it, fresh] = keys.emplace(fold_case ? FoldCase(key.value) : key.value, &key);
      if (!fresh) return RepeatedKey{.key = &key, .first = it->second};
    }
  }
  for (const auto& child : node.children) {
    if (auto repeated = Walk(*child, fold_case, seen)) return repeated;
  }
  return std::nullopt;
}

}  // namespace

std::optional<RepeatedKey> FindRepeatedKey(const Node& root, bool fold_case) {
  std::set<const Node*> seen;
  return Walk(root, fold_case, seen);
}

std::string FoldCase(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace orx::yaml
