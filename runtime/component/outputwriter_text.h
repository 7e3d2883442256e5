// Text forms the output writer needs: the default text form of a value, column-name forms.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace orx::component {

// The "%v" form of a cell: text as it is, numbers in decimal (NaN, +Inf, -Inf), true/false,
// null as the empty text, lists and objects in compact JSON.
std::string stringify(const nlohmann::ordered_json& value);

// "Last Update" -> "last_update": blanks become "_", then lower case.
std::string NormalizeKey(std::string_view name);

// "last_update" -> "LAST UPDATE": "_" and "." become blanks (a "." between digits or blanks
// stays), surrounding white space is trimmed, then upper case; an empty result is one blank.
std::string TitleHeader(std::string_view name);

}  // namespace orx::component
