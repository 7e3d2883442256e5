/*
 * Makes text from cell values and column names. stringify chooses the form by the value's JSON
 * type, while NormalizeKey and TitleHeader take a name in opposite directions, to a lower-case key
 * with underscores or to an upper-case title with blanks. The functions share no state.
 */
#include "runtime/component/outputwriter_text.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/text/ascii.h"
#include "platform/text/unicode.h"

namespace orx::component {

namespace {

bool IsDigitOrBlank(char c) { return text::IsDigit(c) || c == ' '; }

}  // namespace

std::string stringify(const nlohmann::ordered_json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      return value.get_ref<const std::string&>();
    case nlohmann::json::value_t::null:
      return "";
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::number_integer:
      return fmt::format("{}", value.get<std::int64_t>());
    // Read as unsigned, because values above the signed 64-bit maximum would come out wrong
    // through the case above.
    case nlohmann::json::value_t::number_unsigned:
      return fmt::format("{}", value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float: {
      double d = value.get<double>();
      // Handled before fmt, which would write "nan" and "inf".
      if (std::isnan(d)) return "NaN";
      if (std::isinf(d)) return d > 0 ? "+Inf" : "-Inf";
      return fmt::format("{}", d);
    }
    default:
      // The indent of -1 gives compact output, and the replace handler substitutes invalid UTF-8
      // where the default one would throw.
      return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
}

std::string NormalizeKey(std::string_view name) {
  std::string spaced(name);
  for (char& c : spaced) {
    if (c == ' ') c = '_';
  }
  return text::ToLower(spaced);
}

std::string TitleHeader(std::string_view name) {
  std::string title(name);
  for (char& c : title) {
    if (c == '_') c = ' ';
  }
  const std::string blanked = title;  // "." looks at its neighbours as they were
  // Either end of the name counts as a blank. In "v1.2.x" the first "." has digits on both sides
  // and stays, the second touches "x" and becomes a blank: "V1.2 X".
  for (std::size_t i = 0; i < title.size(); ++i) {
    if (title[i] != '.') continue;
    bool left = i == 0 || IsDigitOrBlank(blanked[i - 1]);
    bool right = i + 1 == blanked.size() || IsDigitOrBlank(blanked[i + 1]);
    if (!(left && right)) title[i] = ' ';
  }
  title = text::TrimSpace(title);
  if (title.empty()) return " ";
  return text::ToUpper(title);
}

}  // namespace orx::component
