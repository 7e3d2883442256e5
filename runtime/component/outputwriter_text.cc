#include "runtime/component/outputwriter_text.h"

#include <utf8proc.h>

#include <cmath>

#include <fmt/format.h>

#include "platform/text/unicode.h"

namespace orx::component {

namespace {

// Maps every code point; a byte that is not UTF-8 becomes U+FFFD.
template <class Map>
std::string mapCodePoints(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    int n = text::DecodeUtf8(s, i, &cp);
    if (n < 0) {
      out += "\xef\xbf\xbd";
      i += 1;
      continue;
    }
    i += static_cast<std::size_t>(n);
    utf8proc_uint8_t buf[4];
    auto len = utf8proc_encode_char(map(static_cast<utf8proc_int32_t>(cp)), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
  }
  return out;
}

bool isDigitOrBlank(char c) { return (c >= '0' && c <= '9') || c == ' '; }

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
    case nlohmann::json::value_t::number_unsigned:
      return fmt::format("{}", value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float: {
      double d = value.get<double>();
      if (std::isnan(d)) return "NaN";
      if (std::isinf(d)) return d > 0 ? "+Inf" : "-Inf";
      return fmt::format("{}", d);
    }
    default:
      return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
}

std::string validUtf8(std::string_view s) {
  return mapCodePoints(s, [](utf8proc_int32_t cp) { return cp; });
}

std::string normalizeKey(std::string_view name) {
  std::string spaced(name);
  for (char& c : spaced) {
    if (c == ' ') c = '_';
  }
  return mapCodePoints(spaced, utf8proc_tolower);
}

std::string titleHeader(std::string_view name) {
  std::string title(name);
  for (char& c : title) {
    if (c == '_') c = ' ';
  }
  const std::string blanked = title;  // "." looks at its neighbours as they were
  for (std::size_t i = 0; i < title.size(); ++i) {
    if (title[i] != '.') continue;
    bool left = i == 0 || isDigitOrBlank(blanked[i - 1]);
    bool right = i + 1 == blanked.size() || isDigitOrBlank(blanked[i + 1]);
    if (!(left && right)) title[i] = ' ';
  }
  title = text::TrimSpace(title);
  if (title.empty()) return " ";
  return mapCodePoints(title, utf8proc_toupper);
}

}  // namespace orx::component
