#include "runtime/config/client_config_decode.h"

#include <fmt/format.h>

#include "platform/crypto/base64.h"
#include "platform/text/quote.h"
#include "platform/text/time.h"
#include "platform/yaml/mapping_reader.h"
#include "platform/yaml/repeated_key.h"
#include "platform/yaml/scalar.h"
#include "platform/yaml/timestamp.h"
#include "runtime/config/types/members.h"

namespace orx::config {

namespace {

using errors::Status;
using yaml::MappingReader;
using yaml::Node;
using Kind = yaml::Node::Kind;
using namespace types;

// Messages never quote a value: the file holds tokens and keys.
std::string Message(const Node& node, const std::string& path, std::string_view what) {
  return fmt::format("{}{}{}{}", yaml::PositionPrefix(node), path, path.empty() ? "" : ": ", what);
}

std::string WrongKind(const Node& value, const std::string& path, std::string_view wanted, std::string_view found) {
  return Message(value, path, fmt::format("expected {}, found {}", wanted, found));
}

// Keys match exactly; of several faults the one earliest in the document is reported, and null
// items of a list of records are skipped.
constexpr yaml::ReadRules kRules{.first_in_document = true, .skip_null_records = true, .wrong_kind = WrongKind};

Status WrongKindStatus(const Node& value, const std::string& path, std::string_view wanted) {
  return errors::Fail(WrongKind(value, path, wanted, yaml::KindName(value.kind)));
}

Status DecodeValue(const Node& node, const std::string& path, std::string* out) {
  if (node.kind == Kind::kMapping || node.kind == Kind::kSequence) return WrongKindStatus(node, path, "a text");
  *out = node.kind == Kind::kNull ? "" : node.value;
  return {};
}

Status DecodeValue(const Node& node, const std::string& path, nlohmann::json* out);

// A mapping of texts to values, each decoded by the DecodeValue of its type.
template <class V>
Status DecodeValue(const Node& node, const std::string& path, std::map<std::string, V>* out) {
  if (node.kind == Kind::kNull) return {};
  if (node.kind != Kind::kMapping) return WrongKindStatus(node, path, "a mapping");
  for (std::size_t i = 0; i + 1 < node.children.size(); i += 2) {
    std::string key;
    if (auto ok = DecodeValue(*node.children[i], path, &key); !ok) {
      return WrongKindStatus(*node.children[i], path, "a text key");
    }
    V value{};
    if (auto ok = DecodeValue(*node.children[i + 1], path.empty() ? key : fmt::format("{}.{}", path, key), &value);
        !ok) {
      return ok;
    }
    (*out)[key] = std::move(value);
  }
  return {};
}

// Any YAML value, typed as its scalars resolve.
Status DecodeValue(const Node& node, const std::string& path, nlohmann::json* out) {
  switch (node.kind) {
    case Kind::kNull:
    case Kind::kScalar: {
      auto v = yaml::ResolveScalar(node);
      if (!v) return errors::Fail(Message(node, path, v.error().message()));
      *out = std::move(*v);
      return {};
    }
    case Kind::kSequence: {
      *out = nlohmann::json::array();
      for (std::size_t i = 0; i < node.children.size(); ++i) {
        nlohmann::json v;
        if (auto ok = DecodeValue(*node.children[i], MappingReader::ItemPath(path, i), &v); !ok) return ok;
        out->push_back(std::move(v));
      }
      return {};
    }
    case Kind::kMapping: {
      std::map<std::string, nlohmann::json> values;
      if (auto ok = DecodeValue(node, path, &values); !ok) return ok;
      *out = nlohmann::json::object();
      for (auto& [k, v] : values) (*out)[k] = std::move(v);
      return {};
    }
  }
  return {};
}

// Text as it stands, or Base64 when tagged !!binary.
void ReadBytes(MappingReader& r, std::string_view key, std::string* out) {
  r.Text(key, out);
  const Node* value = r.Find(key);
  if (value == nullptr || value->kind != Kind::kScalar || value->tag != "tag:yaml.org,2002:binary") return;
  // Block scalars wrap the text over lines.
  std::erase_if(*out, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
  auto decoded = crypto::Base64Decode(*out);
  if (!decoded) return r.Fail(Message(*value, r.Path(key), decoded.error().message()));
  *out = std::move(*decoded);
}

void ReadTimestamp(MappingReader& r, std::string_view key, std::optional<text::TimePoint>* out) {
  std::string s;
  r.Text(key, &s);
  const Node* value = r.Find(key);
  if (value == nullptr || value->kind != Kind::kScalar) return;
  // Every form a YAML timestamp may take, as the usual Go decoders accept them.
  auto t = yaml::ParseTimestamp(s);
  if (!t) return r.Fail(Message(*value, r.Path(key), "expected a time such as 2006-01-02T15:04:05Z"));
  *out = *t;
}

template <class T>
void Read(MappingReader& r, T* out);
void Read(MappingReader& r, ContextPtr* out);

// Reads a record's members out of its mapping; null or absent members leave their fields as they
// are, and so leave optional records and maps unset.
class FileForm {
 public:
  explicit FileForm(MappingReader& r) : r_(r) {}

  void Text(std::string_view key, std::string* out, Empty = Empty::kLeftOut) { r_.Text(key, out); }
  void TextList(std::string_view key, std::vector<std::string>* out) { r_.TextList(key, out); }
  void Bytes(std::string_view key, std::string* out) { ReadBytes(r_, key, out); }
  void Time(std::string_view key, std::optional<text::TimePoint>* out) { ReadTimestamp(r_, key, out); }
  template <class T>
  void Record(std::string_view key, std::optional<T>* out) {
    r_.Record(key, [out](MappingReader& record) { Read(record, &out->emplace()); });
  }
  template <class T>
  void Records(std::string_view key, std::vector<T>* out) {
    r_.Records(key, [out](MappingReader& item) { Read(item, &out->emplace_back()); });
  }
  template <class V>
  void Map(std::string_view key, std::map<std::string, V>* out) {
    if (const Node* value = r_.Find(key)) r_.Adopt(DecodeValue(*value, r_.Path(key), out));
  }
  template <class V>
  void Map(std::string_view key, std::optional<std::map<std::string, V>>* out) {
    if (r_.Find(key) != nullptr) Map(key, &out->emplace());
  }

 private:
  MappingReader& r_;
};

template <class T>
void Read(MappingReader& r, T* out) {
  FileForm form(r);
  Members(form, *out);
}

// Entries of the list of contexts are never null.
void Read(MappingReader& r, ContextPtr* out) {
  *out = std::make_shared<Context>();
  Read(r, out->get());
}

}  // namespace

errors::Result<ClientConfig> DecodeClientConfig(const yaml::Document& document) {
  ClientConfig config;
  if (!document.root) return config;
  const Node& root = *document.root;
  // Every mapping of the document, ignored parts included, must name each key once.
  if (auto repeated = yaml::FindRepeatedKey(root, /*fold_case=*/false)) {
    return errors::Fail(fmt::format("{}mapping key {} already defined at line {}", yaml::PositionPrefix(*repeated->key),
                                    text::Quote(repeated->key->value), repeated->first->line));
  }
  if (root.kind == Kind::kSequence) {
    return errors::Fail(Message(root, "", "the document's root is a sequence; expected a mapping"));
  }
  MappingReader r(root, "", kRules);
  Read(r, &config);
  if (!r.status()) return errors::Fail(r.status().error());
  return config;
}

}  // namespace orx::config
