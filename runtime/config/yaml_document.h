// A YAML document tree read with hard bounds, so that no input can crash or stall the reader:
// the text must be UTF-8 of YAML's printable characters, nesting is limited, and aliases may
// not expand the document beyond a fixed number of nodes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/error.h"

namespace orx::config {

struct YamlNode;
using YamlNodePtr = std::shared_ptr<const YamlNode>;

struct YamlNode {
  enum class Kind { kNull, kScalar, kSequence, kMapping };

  Kind kind = Kind::kNull;
  // "?" for an untagged plain scalar or collection, "!" for an untagged quoted scalar, else the
  // full tag ("tag:yaml.org,2002:str", "!custom").
  std::string tag = "?";
  std::string value;  // a scalar's text
  // A sequence's items; a mapping's keys and values, alternating. An alias shares its target.
  std::vector<YamlNodePtr> children;
  int line = 0;  // 1-based; 0 for nodes not read from text
  int column = 0;
  std::size_t expanded_size = 1;  // nodes at and below this one, aliases counted in full
  int height = 1;                 // levels from this node to its deepest leaf
};

struct YamlDocument {
  std::shared_ptr<YamlNode> root;  // null when the text holds no document
};

inline constexpr std::size_t kMaxYamlBytes = 4u << 20;
inline constexpr int kMaxYamlDepth = 256;
inline constexpr std::size_t kMaxYamlNodes = 300'000;

// Reads the first document of the text; later documents are not looked at.
errors::Result<YamlDocument> ParseYamlDocument(std::string_view text);

// "a mapping", "a sequence", "a scalar", "null".
std::string KindName(YamlNode::Kind kind);
// "line 3, column 5: " for a node read from text, "" otherwise.
std::string PositionPrefix(const YamlNode& node);

}  // namespace orx::config
