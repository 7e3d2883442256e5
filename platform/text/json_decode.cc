#include "platform/text/json_decode.h"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace orx::text {

namespace {

// Made when needed: a string built at start would cost every command, most of which read no JSON.
std::string TooDeep() { return fmt::format("nesting deeper than {} levels", kMaxJsonDepth); }

// The library's message without its "[json.exception...] " tag and without the token it quotes:
// the token is part of the input and may be a secret.
std::string Reason(const std::string& what, const std::string& last_token) {
  std::string out = what;
  if (out.starts_with("[json.exception.")) {
    if (auto end = out.find("] "); end != std::string::npos) out.erase(0, end + 2);
  }
  for (const std::string& quoted : {"; last read: '" + last_token + "'", " '" + last_token + "'"}) {
    if (last_token.empty()) break;
    if (auto at = out.find(quoted); at != std::string::npos) out.erase(at, quoted.size());
  }
  return out;
}

// Builds the tree from the parser's events and stops the parser at the first container that
// would open beyond the depth bound, before anything of it is allocated.
template <class Json>
class BoundedBuilder {
 public:
  using number_integer_t = typename Json::number_integer_t;
  using number_unsigned_t = typename Json::number_unsigned_t;
  using number_float_t = typename Json::number_float_t;
  using string_t = typename Json::string_t;
  using binary_t = typename Json::binary_t;

  explicit BoundedBuilder(Json& root) : root_(root) {}

  bool null() { return Put(nullptr) != nullptr; }
  bool boolean(bool v) { return Put(v) != nullptr; }
  bool number_integer(number_integer_t v) { return Put(v) != nullptr; }
  bool number_unsigned(number_unsigned_t v) { return Put(v) != nullptr; }
  bool number_float(number_float_t v, const string_t&) { return Put(v) != nullptr; }
  bool string(string_t& v) { return Put(std::move(v)) != nullptr; }
  bool binary(binary_t& v) { return Put(Json::binary(std::move(v))) != nullptr; }
  bool start_object(std::size_t) { return Open(nlohmann::json::value_t::object); }
  bool start_array(std::size_t) { return Open(nlohmann::json::value_t::array); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(string_t& k) {
    // A repeated key keeps its first place and takes the later value, as the library does.
    slot_ = &(*open_.back())[k];
    return true;
  }
  bool parse_error(std::size_t, const std::string& last_token, const nlohmann::json::exception& e) {
    error_ = Reason(e.what(), last_token);
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  template <class V>
  Json* Put(V&& v) {
    if (open_.empty()) {
      root_ = Json(std::forward<V>(v));
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      parent.emplace_back(std::forward<V>(v));
      return &parent.back();
    }
    *slot_ = Json(std::forward<V>(v));
    return slot_;
  }
  bool Open(nlohmann::json::value_t type) {
    if (open_.size() >= kMaxJsonDepth) {
      error_ = TooDeep();
      return false;
    }
    open_.push_back(Put(type));
    return true;
  }
  bool Close() {
    open_.pop_back();
    return true;
  }

  Json& root_;
  // The containers still open, outermost first. Only the last element of each is ever added to
  // while it is open, so the pointers stay valid.
  std::vector<Json*> open_;
  Json* slot_ = nullptr;  // the member whose key was read last
  std::string error_;
};

template <class Json>
errors::Result<Json> Decode(std::string_view text) {
  Json root;
  BoundedBuilder<Json> builder(root);
  bool ok = false;
  try {
    ok = Json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, /*strict=*/true);
  } catch (const std::exception& e) {  // allocation failures; the parser itself reports through the builder
    return errors::Fail(e.what());
  }
  if (!ok) return errors::Fail(builder.error());
  return root;
}

}  // namespace

errors::Result<nlohmann::json> DecodeJson(std::string_view text) { return Decode<nlohmann::json>(text); }
errors::Result<nlohmann::ordered_json> DecodeOrderedJson(std::string_view text) {
  return Decode<nlohmann::ordered_json>(text);
}

}  // namespace orx::text
