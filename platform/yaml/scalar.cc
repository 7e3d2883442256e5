/*
 * Turns the text of a YAML scalar into a typed JSON value. The node's tag decides the path: an
 * untagged plain scalar is tried as null, boolean, integer and float in turn and falls back to
 * text, while a core tag admits only its own type and fails if the text does not fit. The As...
 * helpers return an empty optional for "not this type", which lets both paths share them. The
 * check for whether text may be written plain runs the same resolution, so writing and reading
 * agree.
 */
#include "platform/yaml/scalar.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "platform/text/ascii.h"

namespace orx::yaml {

namespace {

constexpr std::string_view kCoreTagPrefix = "tag:yaml.org,2002:";

// Empty text is null too, as in "key:" with nothing behind it.
bool IsNull(std::string_view s) { return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL"; }

// Only these spellings count; "yes", "no", "on" and "off" stay text.
std::optional<bool> AsBool(std::string_view s) {
  if (s == "true" || s == "True" || s == "TRUE") return true;
  if (s == "false" || s == "False" || s == "FALSE") return false;
  return std::nullopt;
}

bool AllDigits(std::string_view s, int base) {
  // Refusing empty text keeps a bare "0x", "0o" or "-" from passing as a number.
  if (s.empty()) return false;
  for (char c : s) {
    bool ok =
        base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : c >= '0' && c < static_cast<char>('0' + base);
    if (!ok) return false;
  }
  return true;
}

// Decimal "[-+]?[0-9]+", octal "0o[0-7]+" and hexadecimal "0x[0-9a-fA-F]+".
std::optional<nlohmann::json> AsInt(std::string_view s) {
  int base = 10;
  bool negative = false;
  std::string_view digits = s;
  if (s.starts_with("0o")) {
    base = 8;
    digits = s.substr(2);
  } else if (s.starts_with("0x")) {
    base = 16;
    digits = s.substr(2);
  } else if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    digits = s.substr(1);
  }
  if (!AllDigits(digits, base)) return std::nullopt;
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;  // too large
  if (!negative) {
    if (magnitude <= static_cast<std::uint64_t>(INT64_MAX)) return nlohmann::json(static_cast<std::int64_t>(magnitude));
    // Values from 2^63 to 2^64 - 1 fit only the unsigned form.
    return nlohmann::json(magnitude);
  }
  if (magnitude <= static_cast<std::uint64_t>(INT64_MAX)) return nlohmann::json(-static_cast<std::int64_t>(magnitude));
  // The magnitude 2^63 has no positive int64 to negate, so the smallest value is returned
  // directly. Anything below it is no integer here, and a plain scalar then goes on to be read as
  // a float.
  if (magnitude == static_cast<std::uint64_t>(INT64_MAX) + 1) return nlohmann::json(INT64_MIN);
  return std::nullopt;
}

// "[-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?"
bool LooksLikeFloat(std::string_view s) {
  std::size_t i = 0;
  auto digits_end = [&](std::size_t from) {
    std::size_t j = from;
    while (j < s.size() && text::IsDigit(s[j])) ++j;
    return j;
  };
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  std::size_t int_end = digits_end(i);
  bool int_digits = int_end > i;
  i = int_end;
  if (i < s.size() && s[i] == '.') {
    std::size_t frac_end = digits_end(i + 1);
    // A point needs a digit on at least one side: "5." and ".5" pass, "." and "-." do not.
    if (!int_digits && frac_end == i + 1) return false;
    i = frac_end;
  } else if (!int_digits) {
    return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    std::size_t exp_end = digits_end(i);
    // An exponent mark without digits, as in "1e" or "1e+", makes the whole text no float.
    if (exp_end == i) return false;
    i = exp_end;
  }
  return i == s.size();
}

bool IsSpecialFloat(std::string_view s) {
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  return s == ".inf" || s == ".Inf" || s == ".INF" || s == ".nan" || s == ".NaN" || s == ".NAN";
}

std::optional<nlohmann::json> AsFloat(std::string_view s) {
  // The form is checked first because strtod also takes hexadecimal, "inf", "nan" and leading
  // blanks, and ignores whatever follows the number.
  if (!LooksLikeFloat(s)) return std::nullopt;
  double d = std::strtod(std::string(s).c_str(), nullptr);
  // A number too large for a double, such as 1e999, comes back infinite and is refused; a plain
  // scalar then stays text.
  if (!std::isfinite(d)) return std::nullopt;
  return nlohmann::json(d);
}

nlohmann::json ResolvePlain(std::string_view s) {
  if (IsNull(s)) return nullptr;
  if (auto b = AsBool(s)) return *b;
  // Integers go before floats, since the float form also matches bare digits and would turn 12
  // into 12.0.
  if (auto i = AsInt(s)) return *i;
  if (auto f = AsFloat(s)) return *f;
  return std::string(s);
}

}  // namespace

errors::Result<nlohmann::json> ResolveScalar(const Node& node) {
  if (node.kind == Node::Kind::kNull) return nullptr;
  const std::string& s = node.value;
  if (node.tag == "?") return ResolvePlain(s);
  if (!node.tag.starts_with(kCoreTagPrefix)) return s;  // quoted ("!") or an application tag
  std::string_view type = std::string_view(node.tag).substr(kCoreTagPrefix.size());
  // An empty optional means the text does not fit the tag, which keeps that apart from a value
  // that is JSON null.
  std::optional<nlohmann::json> value;
  if (type == "null") {
    if (IsNull(s)) value = nullptr;
  } else if (type == "bool") {
    if (auto b = AsBool(s)) value = *b;
  } else if (type == "int") {
    value = AsInt(s);
  } else if (type == "float") {
    // An integer form is allowed under !!float and converted: "!!float 3" gives 3.0, and "0x10"
    // gives 16.0.
    if (auto i = AsInt(s)) {
      value = i->get<double>();
    } else {
      value = AsFloat(s);
    }
  } else {
    value = s;  // !!str, !!binary, !!timestamp and the rest keep their text
  }
  if (!value) return errors::Fail(fmt::format("the value cannot be read as !!{}", type));
  return *value;
}

// ResolvePlain leaves ".inf" and ".nan" as text because JSON cannot hold them, but in YAML they
// are floats, so they are ruled out separately. "12", "true" and "" give false, "hello" gives
// true.
bool PlainScalarIsText(std::string_view text) { return !IsSpecialFloat(text) && ResolvePlain(text).is_string(); }

}  // namespace orx::yaml
