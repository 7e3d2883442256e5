/*
 * Converts a parsed node tree to JSON by recursion, and the first fault met in document order ends
 * the conversion and is passed up unchanged.
 */
#include "platform/yaml/json.h"

#include "platform/yaml/scalar.h"

namespace orx::yaml {

errors::Result<nlohmann::json> ToJson(const Node& node) {
  switch (node.kind) {
    case Node::Kind::kNull:
    case Node::Kind::kScalar: {
      auto v = ResolveScalar(node);
      if (!v) return errors::Fail(PositionPrefix(node) + v.error().message());
      return v;
    }
    case Node::Kind::kSequence: {
      auto out = nlohmann::json::array();
      for (const auto& item : node.children) {
        auto v = ToJson(*item);
        if (!v) return v;
        out.push_back(std::move(*v));
      }
      return out;
    }
    case Node::Kind::kMapping: {
      auto out = nlohmann::json::object();
      for (std::size_t i = 0; i + 1 < node.children.size(); i += 2) {
        const Node& key = *node.children[i];
        if (key.kind != Node::Kind::kScalar && key.kind != Node::Kind::kNull) {
          return errors::Fail(PositionPrefix(key) + "a mapping key must be a scalar");
        }
        // Tested before the value is converted, so a later duplicate is dropped along with its
        // faults. Pairs from merge keys come last in children and so lose to the mapping's own.
        if (out.contains(key.value)) continue;
        auto v = ToJson(*node.children[i + 1]);
        if (!v) return v;
        out[key.value] = std::move(*v);
      }
      return out;
    }
  }
  return nlohmann::json(nullptr);
}

}  // namespace orx::yaml
