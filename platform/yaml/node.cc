#include "platform/yaml/node.h"

#include <fmt/format.h>

namespace orx::yaml {

std::string KindName(Node::Kind kind) {
  switch (kind) {
    case Node::Kind::kNull:
      return "null";
    case Node::Kind::kScalar:
      return "a scalar";
    case Node::Kind::kSequence:
      return "a sequence";
    case Node::Kind::kMapping:
      return "a mapping";
  }
  return "an unknown node";
}

std::string PositionPrefix(const Node& node) {
  if (node.line == 0) return "";
  return fmt::format("line {}, column {}: ", node.line, node.column);
}

}  // namespace orx::yaml
