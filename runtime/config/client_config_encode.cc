#include "runtime/config/client_config_encode.h"

#include <yaml-cpp/yaml.h>

#include "platform/crypto/base64.h"
#include "platform/text/unicode.h"
#include "runtime/config/types/json_form.h"
#include "runtime/config/yaml_scalar.h"

namespace orx::config {

namespace {

using Json = nlohmann::ordered_json;

void emitText(YAML::Emitter& out, const std::string& s) {
  if (s.empty() || !PlainScalarIsText(s)) out << YAML::DoubleQuoted;
  out << s;
}

bool isPrintableUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    int n = text::DecodeUtf8(s, i, &cp);
    if (n < 0 || (cp < 0x20 && cp != '\n' && cp != '\t') || cp == 0x7F) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

// Bytes that are text stay readable; others go in Base64 under the !!binary tag.
void emitBytes(YAML::Emitter& out, const Json::binary_t& bytes) {
  std::string s(bytes.begin(), bytes.end());
  if (isPrintableUtf8(s)) {
    emitText(out, s);
  } else {
    out << YAML::SecondaryTag("binary") << crypto::Base64Encode(s);
  }
}

void emitTree(YAML::Emitter& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::object:
      out << YAML::BeginMap;
      for (const auto& [k, item] : v.items()) {
        out << YAML::Key;
        emitText(out, k);
        out << YAML::Value;
        emitTree(out, item);
      }
      out << YAML::EndMap;
      break;
    case Json::value_t::array:
      out << YAML::BeginSeq;
      for (const auto& item : v) emitTree(out, item);
      out << YAML::EndSeq;
      break;
    case Json::value_t::string:
      emitText(out, v.get_ref<const std::string&>());
      break;
    case Json::value_t::binary:
      emitBytes(out, v.get_binary());
      break;
    case Json::value_t::null:
      out << YAML::Null;
      break;
    default:  // booleans and numbers read back as themselves when plain
      out << v.dump();
      break;
  }
}

errors::Result<std::string> toYaml(const Json& tree) {
  YAML::Emitter out;
  emitTree(out, tree);
  if (!out.good()) return errors::Fail(out.GetLastError());
  return std::string(out.c_str(), out.size()) + "\n";
}

}  // namespace

errors::Result<std::string> ToYaml(const types::ClientConfig& config) { return toYaml(types::ToYamlTree(config)); }

errors::Result<std::string> ToYaml(const types::Context& context) { return toYaml(types::ToYamlTree(context)); }

}  // namespace orx::config
