// Reading YAML text into a document tree with hard bounds, so that no input can crash or stall
// the reader: the text must be UTF-8 of YAML's printable characters, its size and nesting are
// limited, and aliases may not expand the document beyond a fixed number of nodes.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/errors/error.h"
#include "platform/yaml/node.h"

namespace orx::yaml {

struct Limits {
  std::size_t max_bytes = 4u << 20;
  int max_depth = 256;              // collections inside one another
  std::size_t max_nodes = 300'000;  // aliases counted in full
};

// The first document of the text as a tree; the whole text must be well-formed YAML, later
// documents included. Merge keys ("<<") are resolved: a mapping's own keys come first, then
// those of the merged mappings that it lacks, earlier ones winning. Errors name a line, a column
// and the reason, never the text itself. No exception leaves this function.
errors::Result<Document> Parse(std::string_view text, const Limits& limits = {});

}  // namespace orx::yaml
