/*
 * Parses YAML text into a tree of nodes with positions, within limits on bytes, depth and node
 * count. ParseYamlDocument checks the size and characters first, then has yaml-cpp send its events
 * to a TreeBuilder. The builder keeps a stack of open containers and hangs each new node under the
 * top one. An alias shares the anchored node without copying it, but is counted at its expanded
 * size. Builder faults are thrown to stop the parser and become error results in
 * ParseYamlDocument.
 */
#include "runtime/config/yaml_document.h"

#include <fmt/format.h>
#include <map>
#include <spanstream>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include "platform/text/unicode.h"

namespace orx::config {

namespace {

// YAML's printable set: tab, line breaks, and the printable code points of Unicode.
bool isYamlPrintable(char32_t cp) {
  // DEL (0x7F) and the C1 controls other than 0x85 fall outside these ranges, as do the
  // surrogates, U+FFFE and U+FFFF.
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0x7E) || cp == 0x85 ||
         (cp >= 0xA0 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

errors::Status checkCharacters(std::string_view text) {
  // Columns count code points, not bytes: a two-byte character moves i by 2 and the column by 1.
  // Only '\n' starts a new line.
  int line = 1, column = 1;
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    int n = text::DecodeUtf8(text, i, &cp);
    if (n < 0) {
      return errors::Fail(fmt::format("line {}, column {}: the text holds a byte that is not UTF-8 (0x{:02X})", line,
                                      column, static_cast<unsigned char>(text[i])));
    }
    if (!isYamlPrintable(cp)) {
      return errors::Fail(
          fmt::format("line {}, column {}: the text holds the control character U+{:04X}", line, column,
                      static_cast<std::uint32_t>(cp)));
    }
    if (cp == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
    i += static_cast<std::size_t>(n);
  }
  return {};
}

// A fault found while building the tree; it stops the parser at once.
struct BuildError {
  YAML::Mark mark;
  std::string message;
};

class TreeBuilder : public YAML::EventHandler {
 public:
  std::shared_ptr<YamlNode> root() const { return root_; }

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    // The null event carries no tag, so the node gets the same "?" that newNode gives untagged
    // ones.
    auto node = newNode(mark, YamlNode::Kind::kNull, "?");
    attach(node, anchor);
  }

  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    auto node = newNode(mark, YamlNode::Kind::kScalar, tag);
    node->value = value;
    attach(node, anchor);
  }

  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    auto it = anchors_.find(anchor);
    // The parser rejects unknown anchors itself, so a miss is an anchor still being read.
    if (it == anchors_.end()) throw BuildError{mark, "an alias refers to a node that contains it"};
    const YamlNodePtr& target = it->second;
    // The target's own height is added to the containers open here; otherwise chained aliases
    // could build a tree deeper than the limit from shallow text.
    if (static_cast<int>(open_.size()) + target->height > kMaxYamlDepth) throw tooDeep(mark);
    // Ten aliases to a node of expanded size 10 add 100 to the total, though no node is copied.
    // This bounds what a walk over the tree has to visit.
    count(mark, target->expanded_size);
    addChild(target);
  }

  void OnSequenceStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    open(mark, YamlNode::Kind::kSequence, tag, anchor);
  }
  void OnSequenceEnd() override { close(); }

  void OnMapStart(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    open(mark, YamlNode::Kind::kMapping, tag, anchor);
  }
  void OnMapEnd() override { close(); }

 private:
  struct Open {
    std::shared_ptr<YamlNode> node;
    // Kept until the container closes, when the anchor is registered.
    YAML::anchor_t anchor;
  };

  static BuildError tooDeep(const YAML::Mark& mark) {
    return BuildError{mark, fmt::format("the document nests deeper than {} levels", kMaxYamlDepth)};
  }

  void count(const YAML::Mark& mark, std::size_t nodes) {
    total_ += nodes;
    if (total_ > kMaxYamlNodes) {
      throw BuildError{mark, fmt::format("the document holds more than {} nodes, aliases expanded", kMaxYamlNodes)};
    }
  }

  std::shared_ptr<YamlNode> newNode(const YAML::Mark& mark, YamlNode::Kind kind, const std::string& tag) {
    count(mark, 1);
    auto node = std::make_shared<YamlNode>();
    node->kind = kind;
    node->tag = tag.empty() ? "?" : tag;
    node->line = mark.line + 1;
    node->column = mark.column + 1;
    return node;
  }

  void addChild(const YamlNodePtr& node) {
    if (open_.empty()) {
      // Only the document's root lands here; an alias cannot be one, as nothing precedes it.
      if (!root_) root_ = std::const_pointer_cast<YamlNode>(node);
      return;
    }
    open_.back().node->children.push_back(node);
  }

  void attach(const std::shared_ptr<YamlNode>& node, YAML::anchor_t anchor) {
    if (anchor != YAML::NullAnchor) anchors_[anchor] = node;
    addChild(node);
  }

  void open(const YAML::Mark& mark, YamlNode::Kind kind, const std::string& tag, YAML::anchor_t anchor) {
    // With N containers open, the new one would be level N + 1.
    if (static_cast<int>(open_.size()) + 1 > kMaxYamlDepth) throw tooDeep(mark);
    auto node = newNode(mark, kind, tag);
    // Attach before pushing: the other way round, the node would be added to its own children. The
    // anchor is not registered yet, so in "&a [*a]" the inner alias finds no entry and is refused,
    // which keeps cycles out of the tree.
    addChild(node);
    open_.push_back({node, anchor});
  }

  void close() {
    Open top = std::move(open_.back());
    open_.pop_back();
    // Inner containers close before outer ones, so each child's size and height are final when
    // added up here.
    for (const auto& child : top.node->children) {
      top.node->expanded_size += child->expanded_size;
      top.node->height = std::max(top.node->height, child->height + 1);
    }
    // Registered only now, so OnAlias reads the finished size and height.
    if (top.anchor != YAML::NullAnchor) anchors_[top.anchor] = top.node;
  }

  std::shared_ptr<YamlNode> root_;
  std::vector<Open> open_;
  std::map<YAML::anchor_t, YamlNodePtr> anchors_;
  std::size_t total_ = 0;
};

std::string markPrefix(const YAML::Mark& mark) {
  // A null mark carries no position, so the message goes out without a prefix.
  if (mark.is_null()) return "";
  return fmt::format("line {}, column {}: ", mark.line + 1, mark.column + 1);
}

}  // namespace

errors::Result<YamlDocument> ParseYamlDocument(std::string_view text) {
  if (text.size() > kMaxYamlBytes) {
    return errors::Fail(fmt::format("the text is {} bytes long, more than the limit of {} bytes", text.size(),
                                    kMaxYamlBytes));
  }
  if (auto ok = checkCharacters(text); !ok) return errors::Fail(ok.error());
  // Reads the caller's buffer in place, without copying the text.
  std::ispanstream in(std::span<const char>(text.data(), text.size()));
  TreeBuilder builder;
  try {
    YAML::Parser parser(in);
    // Reads the first document only. When the text holds none, no node event arrives and the
    // returned root is null.
    parser.HandleNextDocument(builder);
  } catch (const BuildError& e) {
    return errors::Fail(markPrefix(e.mark) + e.message);
  } catch (const YAML::Exception& e) {
    // This handler must stay ahead of the std::exception one, which would also catch
    // YAML::Exception and lose the mark. msg is the bare message, without the position that what()
    // includes.
    return errors::Fail(markPrefix(e.mark) + e.msg);
  } catch (const std::exception& e) {
    return errors::Fail(e.what());
  }
  return YamlDocument{builder.root()};
}

std::string KindName(YamlNode::Kind kind) {
  switch (kind) {
    case YamlNode::Kind::kNull:
      return "null";
    case YamlNode::Kind::kScalar:
      return "a scalar";
    case YamlNode::Kind::kSequence:
      return "a sequence";
    case YamlNode::Kind::kMapping:
      return "a mapping";
  }
  // Reached only by a value outside the enumerators.
  return "an unknown node";
}

std::string PositionPrefix(const YamlNode& node) {
  if (node.line == 0) return "";
  return fmt::format("line {}, column {}: ", node.line, node.column);
}

}  // namespace orx::config
