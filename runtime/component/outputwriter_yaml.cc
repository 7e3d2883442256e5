/*
 * Encodes a list of items as YAML with a fixed key order. EncodeYAML rebuilds each item through
 * SortedKeys, which orders the keys of every mapping with NaturalLess, and passes the resulting
 * tree to the platform's emitter. YamlNeedsQuotes goes along as a callback, so the emitter can ask
 * it about quoting.
 */
#include "runtime/component/outputwriter_yaml.h"

#include <algorithm>
#include <array>

#include "platform/text/ascii.h"
#include "platform/yaml/emit.h"

namespace orx::component {

namespace {

// The same tree with every mapping's keys in natural order.
nlohmann::ordered_json SortedKeys(const nlohmann::ordered_json& v) {
  // A list keeps the order of its elements; only mappings inside them are reordered.
  if (v.is_array()) {
    auto out = nlohmann::ordered_json::array();
    for (const auto& item : v) out.push_back(SortedKeys(item));
    return out;
  }
  if (!v.is_object()) return v;
  std::vector<std::pair<const std::string*, const nlohmann::ordered_json*>> entries;
  for (auto it = v.begin(); it != v.end(); ++it) entries.emplace_back(&it.key(), &it.value());
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return NaturalLess(*a.first, *b.first); });
  // ordered_json keeps insertion order, so adding the entries in sorted order is what fixes the
  // order in the output.
  auto out = nlohmann::ordered_json::object();
  for (const auto& [key, value] : entries) out[*key] = SortedKeys(*value);
  return out;
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (text::IsDigit(a[i]) && text::IsDigit(b[j])) {
      // Runs are compared as text and not converted, so a run of any length cannot overflow. For
      // "item2" and "item10" the values are "2" and "10", and the shorter one is less.
      std::size_t ei = i, ej = j;
      while (ei < a.size() && text::IsDigit(a[ei])) ++ei;
      while (ej < b.size() && text::IsDigit(b[ej])) ++ej;
      std::string_view da = a.substr(i, ei - i), db = b.substr(j, ej - j);
      // Compare by value: strip leading zeros, then the longer run is larger.
      std::string_view va = da.substr(std::min(da.find_first_not_of('0'), da.size()));
      // A run of zeros only has no first non-zero digit; the min then cuts off the whole run,
      // leaving an empty value that is less than any other.
      std::string_view vb = db.substr(std::min(db.find_first_not_of('0'), db.size()));
      if (va.size() != vb.size()) return va.size() < vb.size();
      if (va != vb) return va < vb;
      i = ei;
      j = ej;
      continue;
    }
    // Compared as unsigned, since bytes from 0x80 up would sort before ASCII where char is signed.
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  if ((i < a.size()) != (j < b.size())) return j < b.size();
  // "a01" and "a1" get here. Deciding by bytes means two different keys never tie, so their order
  // does not depend on the input.
  return a < b;  // equal up to leading zeros: byte order decides
}

bool YamlNeedsQuotes(std::string_view s) {
  static constexpr std::array<std::string_view, 34> kWords = {
      "y",    "Y",     "yes",   "Yes",   "YES",  "n",    "N",    "no",   "No",  "NO",  "true", "True",
      "TRUE", "false", "False", "FALSE", "on",   "On",   "ON",   "off",  "Off", "OFF", "null", "Null",
      "NULL", "~",     ".inf",  ".Inf",  ".INF", ".nan", ".NaN", ".NAN", "<<",  "="};
  // An empty plain scalar would be read as null.
  if (s.empty()) return true;
  if (std::find(kWords.begin(), kWords.end(), s) != kWords.end()) return true;
  std::string_view rest = s;
  if (rest.front() == '+' || rest.front() == '-') rest.remove_prefix(1);
  if (rest == ".inf" || rest == ".Inf" || rest == ".INF") return true;
  // Numbers in any notation (decimal, 0x, 0o, 0b, exponents, "1_000", "1:30", dates) start
  // with a digit, or a "." and a digit; quoting a few more texts than needed is harmless.
  bool starts_numeric = !rest.empty() && (text::IsDigit(rest.front()) ||
                                          (rest.size() > 1 && rest.front() == '.' && text::IsDigit(rest[1])));
  if (!starts_numeric) return false;
  return std::all_of(rest.begin(), rest.end(), [](char c) {
    return text::IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.' || c == ':' ||
           c == '+' || c == '-';
  });
}

errors::Result<std::string> EncodeYAML(const std::vector<nlohmann::ordered_json>& items) {
  // Returns before the emitter is involved, so the text for an empty list is fixed here.
  if (items.empty()) return std::string("[]\n");
  auto list = nlohmann::ordered_json::array();
  for (const auto& item : items) list.push_back(SortedKeys(item));
  yaml::EmitOptions options;
  options.indent = 4;
  options.inline_empty = true;
  options.null_text = "null";
  options.shortest_floats = true;
  options.must_quote = YamlNeedsQuotes;
  return yaml::Emit(list, options);
}

}  // namespace orx::component
