// Writing a JSON-shaped tree as block-style YAML that every YAML reader reads back to the same
// tree: texts that could not stand plain are double-quoted with escapes.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace orx::yaml {

struct EmitOptions {
  int indent = 2;
  // Empty mappings and sequences stand after their key or dash ("a:  {}") rather than on a line
  // of their own below it.
  bool inline_empty = false;
  std::string null_text = "~";
  // Floats as the shortest text that reads back the same ("1", ".nan") rather than JSON's ("1.0").
  bool shortest_floats = false;
  // Texts the caller wants double-quoted although they could stand plain, typically those a
  // reader would take for another type.
  std::function<bool(std::string_view)> must_quote;
  // The text written after the !!binary tag for a binary value; without it binary values are
  // written as null.
  std::function<std::string(const nlohmann::ordered_json::binary_t&)> binary_text;
};

// The document, ending with a line feed. Invalid UTF-8 in texts becomes U+FFFD.
std::string Emit(const nlohmann::ordered_json& tree, const EmitOptions& options = {});

}  // namespace orx::yaml
