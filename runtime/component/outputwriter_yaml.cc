#include "runtime/component/outputwriter_yaml.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include "runtime/component/outputwriter_text.h"

namespace orx::component {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void emitText(YAML::Emitter& e, std::string_view s) {
  std::string text = validUtf8(s);
  if (yamlNeedsQuotes(text)) e << YAML::DoubleQuoted;
  e << text;
}

void emitFloat(YAML::Emitter& e, double d) {
  if (std::isnan(d)) {
    e << ".nan";
  } else if (std::isinf(d)) {
    e << (d > 0 ? ".inf" : "-.inf");
  } else {
    e << fmt::format("{}", d);  // the shortest form that reads back as the same number
  }
}

void emit(YAML::Emitter& e, const nlohmann::ordered_json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::object: {
      if (v.empty()) {
        e << YAML::Flow << YAML::BeginMap << YAML::EndMap;
        return;
      }
      std::vector<std::pair<const std::string*, const nlohmann::ordered_json*>> entries;
      for (auto it = v.begin(); it != v.end(); ++it) entries.emplace_back(&it.key(), &it.value());
      std::stable_sort(entries.begin(), entries.end(),
                       [](const auto& a, const auto& b) { return naturalLess(*a.first, *b.first); });
      e << YAML::BeginMap;
      for (const auto& [key, value] : entries) {
        e << YAML::Key;
        emitText(e, *key);
        e << YAML::Value;
        emit(e, *value);
      }
      e << YAML::EndMap;
      return;
    }
    case nlohmann::json::value_t::array:
      if (v.empty()) {
        e << YAML::Flow << YAML::BeginSeq << YAML::EndSeq;
        return;
      }
      e << YAML::BeginSeq;
      for (const auto& item : v) emit(e, item);
      e << YAML::EndSeq;
      return;
    case nlohmann::json::value_t::string:
      emitText(e, v.get_ref<const std::string&>());
      return;
    case nlohmann::json::value_t::boolean:
      e << (v.get<bool>() ? "true" : "false");
      return;
    case nlohmann::json::value_t::number_integer:
      e << fmt::format("{}", v.get<std::int64_t>());
      return;
    case nlohmann::json::value_t::number_unsigned:
      e << fmt::format("{}", v.get<std::uint64_t>());
      return;
    case nlohmann::json::value_t::number_float:
      emitFloat(e, v.get<double>());
      return;
    default:
      e << YAML::Null;
  }
}

}  // namespace

bool naturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && isDigit(a[ei])) ++ei;
      while (ej < b.size() && isDigit(b[ej])) ++ej;
      std::string_view da = a.substr(i, ei - i), db = b.substr(j, ej - j);
      // Compare by value: strip leading zeros, then the longer run is larger.
      std::string_view va = da.substr(std::min(da.find_first_not_of('0'), da.size()));
      std::string_view vb = db.substr(std::min(db.find_first_not_of('0'), db.size()));
      if (va.size() != vb.size()) return va.size() < vb.size();
      if (va != vb) return va < vb;
      i = ei;
      j = ej;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  if ((i < a.size()) != (j < b.size())) return j < b.size();
  return a < b;  // equal up to leading zeros: byte order decides
}

bool yamlNeedsQuotes(std::string_view s) {
  static constexpr std::array<std::string_view, 34> kWords = {
      "y",    "Y",    "yes",   "Yes",   "YES",  "n",     "N",     "no",    "No",
      "NO",   "true", "True",  "TRUE",  "false", "False", "FALSE", "on",    "On",
      "ON",   "off",  "Off",   "OFF",   "null", "Null",  "NULL",  "~",     ".inf",
      ".Inf", ".INF", ".nan",  ".NaN",  ".NAN", "<<",    "="};
  if (s.empty()) return true;
  if (std::find(kWords.begin(), kWords.end(), s) != kWords.end()) return true;
  std::string_view rest = s;
  if (rest.front() == '+' || rest.front() == '-') rest.remove_prefix(1);
  if (rest == ".inf" || rest == ".Inf" || rest == ".INF") return true;
  // Numbers in any notation (decimal, 0x, 0o, 0b, exponents, "1_000", "1:30", dates) start
  // with a digit, or a "." and a digit; quoting a few more texts than needed is harmless.
  bool starts_numeric = !rest.empty() && (isDigit(rest.front()) ||
                                          (rest.size() > 1 && rest.front() == '.' && isDigit(rest[1])));
  if (!starts_numeric) return false;
  return std::all_of(rest.begin(), rest.end(), [](char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.' ||
           c == ':' || c == '+' || c == '-';
  });
}

errors::Result<std::string> encodeYAML(const std::vector<nlohmann::ordered_json>& items) {
  if (items.empty()) return std::string("[]\n");
  YAML::Emitter e;
  e.SetIndent(4);
  e.SetNullFormat(YAML::LowerNull);
  e << YAML::BeginSeq;
  for (const auto& item : items) emit(e, item);
  e << YAML::EndSeq;
  if (!e.good()) return errors::Fail(e.GetLastError());
  std::string doc = e.c_str();
  if (doc.empty() || doc.back() != '\n') doc += '\n';
  return doc;
}

}  // namespace orx::component
