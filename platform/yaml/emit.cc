#include "platform/yaml/emit.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/text/unicode.h"

namespace orx::yaml {

namespace {

using Json = nlohmann::ordered_json;

// Keys longer than this cannot be implicit keys and are written after "? ".
constexpr std::size_t kMaxSimpleKey = 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Code points that keep a text from standing plain, each written as an escape inside double
// quotes. Next line (U+0085) and the line and paragraph separators (U+2028, U+2029) are line
// breaks to a YAML 1.1 reader, and the byte order mark may be taken for the start of a stream.
bool NotPlain(char32_t cp) {
  return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF ||
         cp == 0xFFFE || cp == 0xFFFF;
}

bool CanBePlain(std::string_view s) {
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return false;
  char first = s.front();
  if (IsBlank(first) || std::string_view(",[]{}#&*!|>'\"%@`\n\r").find(first) != std::string_view::npos) return false;
  if ((first == '-' || first == '?' || first == ':') && (s.size() == 1 || IsBlank(s[1]))) return false;
  // A document marker at the start of a line would end the document.
  if ((s.starts_with("---") || s.starts_with("...")) && (s.size() == 3 || IsBlank(s[3]))) return false;
  if (s.back() == ' ') return false;
  for (std::size_t i = 0; i < s.size();) {
    char c = s[i];
    if (c == ':' && (i + 1 == s.size() || IsBlank(s[i + 1]) || s[i + 1] == '\n' || s[i + 1] == '\r')) return false;
    if (c == '#' && i > 0 && IsBlank(s[i - 1])) return false;
    if (c == '\t' || c == '\n' || c == '\r') return false;
    char32_t cp = 0;
    int n = text::DecodeUtf8(s, i, &cp);
    if (n < 0) return false;
    if (NotPlain(cp)) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

std::string DoubleQuoted(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    int n = text::DecodeUtf8(s, i, &cp);
    std::size_t len = static_cast<std::size_t>(n);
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
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      // YAML's own escapes for the line breaks that JSON lacks, which every YAML reader knows.
      case 0x85:
        out += "\\N";
        break;
      case 0x2028:
        out += "\\L";
        break;
      case 0x2029:
        out += "\\P";
        break;
      case 0xFEFF:
        out += "\\uFEFF";
        break;
      default:
        if (cp <= 0xFF && NotPlain(cp)) {
          out += fmt::format("\\x{:02x}", static_cast<unsigned>(cp));
        } else if (NotPlain(cp)) {
          out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
        } else {
          out.append(s.substr(i, len));
        }
    }
    i += len;
  }
  return out + "\"";
}

class Writer {
 public:
  explicit Writer(const EmitOptions& options) : o_(options) {}

  std::string Document(const Json& v) {
    if (IsBlockCollection(v)) {
      if (v.is_object()) {
        MapBody(v, 0, true);
      } else {
        SeqBody(v, 0, true);
      }
    } else {
      Leaf(v);
    }
    out_ += '\n';
    return std::move(out_);
  }

 private:
  static bool IsBlockCollection(const Json& v) { return (v.is_object() || v.is_array()) && !v.empty(); }

  void Newline(int column) {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(column), ' ');
    column_ = column;
  }

  void Write(std::string_view s) {
    out_ += s;
    column_ += static_cast<int>(s.size());
  }

  // At least one blank, and enough to reach the column.
  void PadTo(int column) {
    int blanks = std::max(1, column - column_);
    Write(std::string(static_cast<std::size_t>(blanks), ' '));
  }

  std::string Text(const std::string& raw) const {
    std::string s = text::ValidUtf8(raw);
    if ((o_.must_quote && o_.must_quote(s)) || !CanBePlain(s)) return DoubleQuoted(s);
    return s;
  }

  std::string Number(const Json& v) const {
    if (!v.is_number_float() || !o_.shortest_floats) return v.dump();
    double d = v.get<double>();
    if (std::isnan(d)) return ".nan";
    if (std::isinf(d)) return d > 0 ? ".inf" : "-.inf";
    return fmt::format("{}", d);
  }

  // A scalar, or an empty collection in flow form.
  void Leaf(const Json& v) {
    switch (v.type()) {
      case Json::value_t::object:
        Write("{}");
        break;
      case Json::value_t::array:
        Write("[]");
        break;
      case Json::value_t::string:
        Write(Text(v.get_ref<const std::string&>()));
        break;
      case Json::value_t::boolean:
        Write(v.get<bool>() ? "true" : "false");
        break;
      case Json::value_t::number_integer:
      case Json::value_t::number_unsigned:
      case Json::value_t::number_float:
        Write(Number(v));
        break;
      case Json::value_t::binary:
        if (o_.binary_text) {
          Write("!!binary ");
          Write(Text(o_.binary_text(v.get_binary())));
        } else {
          Write(o_.null_text);
        }
        break;
      default:
        Write(o_.null_text);
    }
  }

  // The value after "key:" (or the "-" of an item, when `item`) whose key starts at `column`.
  void ValueAfterIndicator(const Json& v, int column, bool item) {
    int child = column + o_.indent;
    if (IsBlockCollection(v)) {
      if (v.is_object() && item) {
        PadTo(child);
        MapBody(v, child, true);
      } else if (v.is_object()) {
        MapBody(v, child, false);
      } else {
        SeqBody(v, child, false);
      }
      return;
    }
    bool empty_collection = v.is_object() || v.is_array();
    // An empty mapping stands after a dash; every other empty collection goes below its
    // indicator unless asked to stand inline.
    if (empty_collection && !o_.inline_empty && !(item && v.is_object())) {
      Newline(child);
    } else {
      PadTo(child);
    }
    Leaf(v);
  }

  void SeqBody(const Json& seq, int column, bool first_in_place) {
    bool first = true;
    for (const auto& item : seq) {
      if (!(first && first_in_place)) Newline(column);
      first = false;
      Write("-");
      ValueAfterIndicator(item, column, true);
    }
  }

  void MapBody(const Json& map, int column, bool first_in_place) {
    bool first = true;
    for (const auto& [key, value] : map.items()) {
      if (!(first && first_in_place)) Newline(column);
      first = false;
      if (key.size() > kMaxSimpleKey) {
        Write("? ");
        Write(Text(key));
        Newline(column);
        Write(":");
        // Scalars follow after one blank; collections start at the next indentation.
        if (value.is_object() || value.is_array()) {
          PadTo(column + o_.indent);
        } else {
          Write(" ");
        }
        if (IsBlockCollection(value)) {
          if (value.is_object()) {
            MapBody(value, column + o_.indent, true);
          } else {
            SeqBody(value, column + o_.indent, true);
          }
        } else {
          Leaf(value);
        }
        continue;
      }
      Write(Text(key));
      Write(":");
      ValueAfterIndicator(value, column, false);
    }
  }

  const EmitOptions& o_;
  std::string out_;
  int column_ = 0;
};

}  // namespace

std::string Emit(const nlohmann::ordered_json& tree, const EmitOptions& options) {
  return Writer(options).Document(tree);
}

}  // namespace orx::yaml
