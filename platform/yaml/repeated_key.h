// Finding a key that its mapping names twice, which the tree itself keeps (the parser does not
// refuse it) so that each reader can word the fault its own way.
#pragma once

#include <optional>

#include "platform/yaml/node.h"

namespace orx::yaml {

struct RepeatedKey {
  const Node* key;    // the second naming
  const Node* first;  // the first
};

// The first repeated key, walking the tree depth first. Only text keys count, and only a mapping's
// own: keys that merge keys brought in give way to them. Nodes shared through aliases are walked
// once. With fold_case, ASCII letters match without regard to case.
std::optional<RepeatedKey> FindRepeatedKey(const Node& root, bool fold_case);

// The text with ASCII letters in lower case, the form keys are compared in when case does not count.
std::string FoldCase(std::string_view text);

}  // namespace orx::yaml
