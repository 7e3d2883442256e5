/*
 * Looks up the members of one mapping node and checks their kinds, keeping a single fault. Find
 * records the position of the member it returns, and a fault raised next is charged to that
 * position, so a caller has to finish with one member before finding another. The position of the
 * kept fault in turn limits what Find still returns.
 */
#include "platform/yaml/mapping_reader.h"

#include <fmt/format.h>

#include "platform/yaml/repeated_key.h"

namespace orx::yaml {

// A wrong kind is charged to position 0, after which Find returns nothing. The reader refers to
// the node without owning it, so the node has to outlive it.
MappingReader::MappingReader(const Node& node, std::string path, const ReadRules& rules)
    : node_(node), path_(std::move(path)), rules_(rules) {
  if (node.kind != Node::Kind::kMapping && node.kind != Node::Kind::kNull) {
    WrongKind(node, path_, KindName(Node::Kind::kMapping));
  }
}

const Node* MappingReader::Find(std::string_view key) {
  if (node_.kind != Node::Kind::kMapping) return nullptr;
  std::string wanted = rules_.fold_case ? FoldCase(key) : std::string(key);
  // With a fault kept at index 4, only the pairs at 0 and 2 are still searched; with one at 0,
  // none are.
  for (std::size_t i = 0; i + 1 < node_.children.size() && i < fault_at_; i += 2) {
    const Node& k = *node_.children[i];
    if (k.kind != Node::Kind::kScalar && k.kind != Node::Kind::kNull) continue;
    if ((rules_.fold_case ? FoldCase(k.value) : k.value) != wanted) continue;
    const Node& value = *node_.children[i + 1];
    // The first matching key decides: a null value counts as absent even if the key comes again
    // with a value.
    if (value.kind == Node::Kind::kNull) return nullptr;
    current_ = i;
    return &value;
  }
  return nullptr;
}

const Node* MappingReader::Sequence(std::string_view key) {
  const Node* value = Find(key);
  if (value == nullptr || value->kind == Node::Kind::kSequence) return value;
  WrongKind(*value, Path(key), KindName(Node::Kind::kSequence, rules_.words));
  return nullptr;
}

const Node* MappingReader::Mapping(std::string_view key) {
  const Node* value = Find(key);
  if (value == nullptr || value->kind == Node::Kind::kMapping) return value;
  WrongKind(*value, Path(key), KindName(Node::Kind::kMapping));
  return nullptr;
}

void MappingReader::Text(std::string_view key, std::string* out) {
  const Node* value = Find(key);
  if (value == nullptr) return;
  if (value->kind != Node::Kind::kScalar) return WrongKind(*value, Path(key), "a text");
  *out = value->value;
}

// Items before a faulty one have already been appended to the output when the reading stops.
void MappingReader::TextList(std::string_view key, std::vector<std::string>* out) {
  const Node* list = Sequence(key);
  for (std::size_t i = 0; list != nullptr && i < list->children.size(); ++i) {
    const Node& item = *list->children[i];
    if (item.kind == Node::Kind::kMapping || item.kind == Node::Kind::kSequence) {
      return WrongKind(item, ItemPath(Path(key), i), "a text");
    }
    out->push_back(item.kind == Node::Kind::kNull ? std::string() : item.value);
  }
}

void MappingReader::Fail(std::string message) {
  // Under "first read" every fault stands at 0, so the first one ends the reading; under "first in
  // the document" a fault gives way only to one in an earlier member.
  std::size_t at = rules_.first_in_document ? current_ : 0;
  if (at >= fault_at_) return;
  status_ = errors::Fail(std::move(message));
  fault_at_ = at;
}

void MappingReader::WrongKind(const Node& value, const std::string& path, std::string_view wanted) {
  Fail(rules_.wrong_kind(value, path, wanted, KindName(value.kind, rules_.words)));
}

// The nested message already carries its full path, so it is taken as it stands and charged to the
// member of this mapping that holds the nested one.
bool MappingReader::Adopt(const errors::Status& nested) {
  if (!nested) Fail(nested.error().message());
  return nested.has_value();
}

std::string MappingReader::Path(std::string_view key) const {
  return path_.empty() ? std::string(key) : fmt::format("{}.{}", path_, key);
}

std::string MappingReader::ItemPath(const std::string& path, std::size_t index) {
  return fmt::format("{}[{}]", path, index);
}

}  // namespace orx::yaml
