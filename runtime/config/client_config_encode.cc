/*
 * Turns a whole configuration record or a single context into YAML text. Both entry points build
 * an ordered JSON tree and pass it through one shared path, which first rewrites byte values as
 * strings where they are readable and then hands the tree to the emitter.
 */
#include "runtime/config/client_config_encode.h"

#include "platform/crypto/base64.h"
#include "platform/text/unicode.h"
#include "platform/yaml/emit.h"
#include "platform/yaml/scalar.h"
#include "runtime/config/types/json_form.h"

namespace orx::config {

namespace {

using Json = nlohmann::ordered_json;

bool IsPrintableUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    int n = text::DecodeUtf8(s, i, &cp);
    // Newline and tab are the only characters below 0x20 let through. A failed decode or a DEL
    // also makes the whole value binary.
    if (n < 0 || (cp < 0x20 && cp != '\n' && cp != '\t') || cp == 0x7F) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

// Bytes that are text stay readable; others go in Base64 under the !!binary tag.
void BytesAsText(Json& v) {
  if (v.is_binary()) {
    std::string s(v.get_binary().begin(), v.get_binary().end());
    if (IsPrintableUtf8(s)) v = s;
    return;
  }
  if (v.is_structured()) {
    for (auto& item : v) BytesAsText(item);
  }
}

// The tree is taken by value because BytesAsText rewrites it in place.
errors::Result<std::string> EmitYaml(Json tree) {
  BytesAsText(tree);
  yaml::EmitOptions options;
  options.must_quote = [](std::string_view s) { return s.empty() || !yaml::PlainScalarIsText(s); };
  options.binary_text = [](const Json::binary_t& bytes) {
    return crypto::Base64Encode(std::string(bytes.begin(), bytes.end()));
  };
  return yaml::Emit(tree, options);
}

}  // namespace

errors::Result<std::string> ToYaml(const types::ClientConfig& config) { return EmitYaml(types::ToYamlTree(config)); }

errors::Result<std::string> ToYaml(const types::Context& context) { return EmitYaml(types::ToYamlTree(context)); }

}  // namespace orx::config
