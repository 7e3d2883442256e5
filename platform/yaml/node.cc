#include "platform/yaml/node.h"

#include <fmt/format.h>

namespace orx::yaml {

std::string KindName(Node::Kind kind, KindWords words) {
  bool plain = words == KindWords::kPlain;
  switch (kind) {
    case Node::Kind::kNull:
      return "null";
    case Node::Kind::kScalar:
      return plain ? "a text" : "a scalar";
    case Node::Kind::kSequence:
      return plain ? "a list" : "a sequence";
    case Node::Kind::kMapping:
      return "a mapping";
  }
  // Reached only by a value outside the enumeration.
  return "an unknown node";
}

std::string Position(const Node& node) {
  if (node.line == 0) return "";
  return fmt::format("line {}, column {}", node.line, node.column);
}

std::string PositionPrefix(const Node& node) {
  if (node.line == 0) return "";
  return Position(node) + ": ";
}

}  // namespace orx::yaml
