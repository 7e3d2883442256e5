// YAML for the output writer: block style, nested levels indented by four, mapping keys in
// natural order, text that a reader would take for another type quoted.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/error.h"

namespace orx::component {

// Ascending order with runs of digits compared by their numeric value: "item2" < "item10".
bool NaturalLess(std::string_view a, std::string_view b);

// True for text a YAML 1.1 or 1.2 reader would resolve to a boolean, null or number.
bool YamlNeedsQuotes(std::string_view s);

// A block sequence of the items ending with a line feed; "[]\n" when there are none.
errors::Result<std::string> EncodeYAML(const std::vector<nlohmann::ordered_json>& items);

}  // namespace orx::component
