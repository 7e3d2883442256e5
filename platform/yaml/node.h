// The YAML document tree that every reader of the program works on: nodes keep their kind, tag,
// text and position; an alias shares the node it names.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace orx::yaml {

struct Node;
using NodePtr = std::shared_ptr<const Node>;

struct Node {
  enum class Kind { kNull, kScalar, kSequence, kMapping };

  Kind kind = Kind::kNull;
  // "?" for an untagged plain scalar or collection, "!" for an untagged quoted or block scalar,
  // else the full tag ("tag:yaml.org,2002:str", "!custom").
  std::string tag = "?";
  std::string value;  // a scalar's text
  // A sequence's items; a mapping's keys and values, alternating. An alias shares its target.
  // Pairs that merge keys ("<<") brought in follow the mapping's own pairs.
  std::vector<NodePtr> children;
  // How many of a mapping's children were written in the mapping itself (its own keys and
  // values); the rest came from merge keys. Equal to children.size() for other kinds.
  std::size_t own_children = 0;
  int line = 0;  // 1-based; 0 for nodes not read from text
  int column = 0;
  std::size_t expanded_size = 1;  // nodes at and below this one, aliases counted in full
  int height = 1;                 // levels from this node to its deepest leaf
};

struct Document {
  std::shared_ptr<Node> root;  // null when the text holds no document
};

// How messages name kinds: in YAML's own words, or in plainer ones for files whose readers need
// not know YAML.
enum class KindWords { kYaml, kPlain };
// "a mapping", "a sequence" (plain: "a list"), "a scalar" (plain: "a text"), "null".
std::string KindName(Node::Kind kind, KindWords words = KindWords::kYaml);
// "line 3, column 5" for a node read from text, "" otherwise.
std::string Position(const Node& node);
// "line 3, column 5: " for a node read from text, "" otherwise.
std::string PositionPrefix(const Node& node);

}  // namespace orx::yaml
