// JSON text as the system writes it everywhere: "<", ">" and "&" escaped as \u003c, \u003e and
// \u0026, U+2028 and U+2029 as \u2028 and \u2029, bytes that are not UTF-8 replaced by U+FFFD.
// Objects keep their member order: an ordered_json keeps insertion order, a json sorts its keys
// in ascending byte order.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace orx::text {

// Compact form, no blanks or line breaks.
std::string JsonCompact(const nlohmann::ordered_json& value);
std::string JsonCompact(const nlohmann::json& value);
// Indented form: two blanks per level, ": " between key and value, "[]" and "{}" when empty.
std::string JsonIndent(const nlohmann::ordered_json& value);
std::string JsonIndent(const nlohmann::json& value);
// A JSON string literal, quotes included.
std::string JsonString(std::string_view s);

}  // namespace orx::text
