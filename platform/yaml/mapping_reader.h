// Reading a typed record out of a YAML mapping with one call per member. The reader keeps the
// first fault and reads nothing that cannot change it, so a decoder reads all its members and asks
// status() once. Absent and null members leave their fields as they are; unknown ones are ignored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/error.h"
#include "platform/yaml/node.h"

namespace orx::yaml {

// How one family of documents is read and how its faults are worded.
struct ReadRules {
  KindWords words = KindWords::kYaml;
  // Keys match without regard to ASCII case.
  bool fold_case = false;
  // Of several faults, report the one earliest in the document; otherwise the one read first.
  bool first_in_document = false;
  // A null item of a list of records is skipped; otherwise it is a fault like any non-mapping.
  bool skip_null_records = false;
  // The message for a value of the wrong kind at `path`: "<wanted>" is "a mapping", "a text", ...
  std::string (*wrong_kind)(const Node& value, const std::string& path, std::string_view wanted,
                            std::string_view found) = nullptr;
};

class MappingReader {
 public:
  // `path` names the mapping in messages ("" for the root, "clusters[0].cluster"). Null reads as
  // an empty mapping; any other kind is a fault.
  MappingReader(const Node& node, std::string path, const ReadRules& rules);

  // A scalar's text.
  void Text(std::string_view key, std::string* out);
  // A list of scalars; null items read as empty texts.
  void TextList(std::string_view key, std::vector<std::string>* out);
  // A nested mapping, read by read(MappingReader&).
  template <class Read>
  void Record(std::string_view key, Read read) {
    const Node* value = Find(key);
    if (value == nullptr) return;
    MappingReader nested(*value, Path(key), rules_);
    read(nested);
    Adopt(nested.status());
  }
  // A list of mappings, each read by read(MappingReader&) in order, stopping at the first fault.
  template <class Read>
  void Records(std::string_view key, Read read) {
    const Node* list = Sequence(key);
    for (std::size_t i = 0; list != nullptr && i < list->children.size(); ++i) {
      const Node& item = *list->children[i];
      if (item.kind == Node::Kind::kNull && rules_.skip_null_records) continue;
      std::string path = ItemPath(Path(key), i);
      if (item.kind != Node::Kind::kMapping) return WrongKind(item, path, KindName(Node::Kind::kMapping));
      MappingReader nested(item, std::move(path), rules_);
      read(nested);
      if (!Adopt(nested.status())) return;
    }
  }

  // For members of other kinds: the value under `key`, or nullptr when it is absent, null, or
  // cannot change the outcome after an earlier fault. Faults reported next are charged to it.
  const Node* Find(std::string_view key);
  // Find, checked to be a sequence or a mapping.
  const Node* Sequence(std::string_view key);
  const Node* Mapping(std::string_view key);

  // Faults of the member Find gave last: a message as it stands, a value of the wrong kind, or
  // the outcome of a nested reading (true when it succeeded).
  void Fail(std::string message);
  void WrongKind(const Node& value, const std::string& path, std::string_view wanted);
  bool Adopt(const errors::Status& nested);

  // "spec.key" for a member, "spec[2]" for an item; the root's members are named by their keys.
  std::string Path(std::string_view key) const;
  static std::string ItemPath(const std::string& path, std::size_t index);

  const Node& node() const { return node_; }
  const std::string& path() const { return path_; }
  const ReadRules& rules() const { return rules_; }
  const errors::Status& status() const { return status_; }

 private:
  static constexpr std::size_t kNoFault = static_cast<std::size_t>(-1);

  const Node& node_;
  std::string path_;
  ReadRules rules_;
  std::size_t current_ = 0;          // the member Find gave last, as an index into node_.children
  std::size_t fault_at_ = kNoFault;  // members from here on cannot change the outcome
  errors::Status status_;
};

}  // namespace orx::yaml
