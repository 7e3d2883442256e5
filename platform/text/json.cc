/*
 * Writes JSON trees as text with its own string escaping. The public functions choose the indent,
 * -1 for compact or 2 for indented, and Dump starts the recursive Append at depth 0 on an empty
 * string. Append lays out objects and arrays, passes keys and strings to AppendString and leaves
 * numbers, booleans and null to the library. The templates let one implementation serve both the
 * sorted and the insertion-ordered type.
 */
#include "platform/text/json.h"

#include <fmt/format.h>

#include "platform/text/unicode.h"

namespace orx::text {

namespace {

void AppendString(std::string& out, std::string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    int n = DecodeUtf8(s, i, &cp);
    if (n < 0) {
      out += "\\ufffd";
      // Skips a single byte, so decoding resumes at the very next one and valid text after a bad
      // byte is kept.
      i += 1;
      continue;
    }
    // Keeps the original bytes of the character, so that one needing no escape is copied
    // unchanged.
    auto piece = s.substr(i, static_cast<std::size_t>(n));
    i += static_cast<std::size_t>(n);
    switch (cp) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '<':
      case '>':
      case '&':
      case 0x2028:
      case 0x2029:
        out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
        break;
      default:
        // DEL and the C1 controls too: valid JSON either way, and a terminal would act on them.
        if (cp < 0x20 || (cp >= 0x7f && cp <= 0x9f)) {
          out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
        } else {
          out += piece;
        }
    }
  }
  out += '"';
}

template <class Json>
void Append(std::string& out, const Json& v, int indent, int depth) {
  // Writes nothing in compact form. With an indent of 2, depth 1 gives a line break and two
  // blanks.
  auto newline = [&](int d) {
    if (indent < 0) return;
    out += '\n';
    out.append(static_cast<std::size_t>(indent * d), ' ');
  };
  switch (v.type()) {
    case nlohmann::json::value_t::object: {
      // Handled first, because the general path would put a line break between the braces in
      // indented form.
      if (v.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        AppendString(out, it.key());
        out += indent < 0 ? ":" : ": ";
        // The stack grows with the nesting of the value; trees from DecodeJson have at most 512
        // levels.
        Append(out, it.value(), indent, depth + 1);
      }
      // The closing brace goes one level further out than the members, in line with where the
      // object began.
      newline(depth);
      out += '}';
      return;
    }
    case nlohmann::json::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const auto& item : v) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        Append(out, item, indent, depth + 1);
      }
      newline(depth);
      out += ']';
      return;
    }
    case nlohmann::json::value_t::string:
      // Borrows the stored string instead of copying it; "template" is required because the type
      // of v depends on Json.
      AppendString(out, v.template get_ref<const std::string&>());
      return;
    // JSON has no binary type. The library's dump() would write an object listing the bytes.
    case nlohmann::json::value_t::binary:
      out += "null";
      return;
    // dump() writes NaN and the infinities as null, since JSON has no number for them.
    default:
      out += v.dump();  // null, booleans and numbers have one form only
  }
}

template <class Json>
std::string Dump(const Json& v, int indent) {
  std::string out;
  Append(out, v, indent, 0);
  return out;
}

}  // namespace

std::string JsonCompact(const nlohmann::ordered_json& value) { return Dump(value, -1); }
std::string JsonCompact(const nlohmann::json& value) { return Dump(value, -1); }
std::string JsonIndent(const nlohmann::ordered_json& value) { return Dump(value, 2); }
std::string JsonIndent(const nlohmann::json& value) { return Dump(value, 2); }

std::string JsonString(std::string_view s) {
  std::string out;
  AppendString(out, s);
  return out;
}

}  // namespace orx::text
