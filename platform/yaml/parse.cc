/*
 * Turns YAML text into a shared node tree within limits on bytes, nodes and depth. Parse first
 * checks the size and every character, then passes libfyaml's events one by one to TreeBuilder,
 * which keeps a stack of open collections and adds each node to the innermost. Closing a
 * collection resolves its merge keys, sums its size and height, and only then makes its anchor
 * known. Aliases share the anchored node but are charged at its full expanded size. Only the first
 * document becomes a tree, though a malformed later one still fails the whole text.
 */
#include "platform/yaml/parse.h"

#include <fmt/format.h>
#include <libfyaml.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/text/unicode.h"

namespace orx::yaml {

namespace {

constexpr std::string_view kCoreTagPrefix = "tag:yaml.org,2002:";

// YAML's printable set: tab, line breaks, and the printable code points of Unicode.
bool IsYamlPrintable(char32_t cp) {
  // Of the controls from 0x80 to 0x9F only 0x85 passes; DEL, surrogates, U+FFFE and U+FFFF are
  // refused, while the byte order mark U+FEFF falls within the third range.
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0x7E) || cp == 0x85 ||
         (cp >= 0xA0 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

errors::Status CheckCharacters(std::string_view text) {
  int line = 1, column = 1;
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    int n = text::DecodeUtf8(text, i, &cp);
    if (n < 0) {
      return errors::Fail(fmt::format("line {}, column {}: the text holds a byte that is not UTF-8 (0x{:02X})", line,
                                      column, static_cast<unsigned char>(text[i])));
    }
    if (!IsYamlPrintable(cp)) {
      return errors::Fail(fmt::format("line {}, column {}: the text holds the control character U+{:04X}", line, column,
                                      static_cast<std::uint32_t>(cp)));
    }
    // Columns count code points, not bytes. A carriage return only advances the column, so "\r\n"
    // starts one new line and not two.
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

// The spelling is matched exactly: "nULL" stays a text. The empty text covers a key with nothing
// after it, as in "a:".
bool IsNullText(std::string_view s) { return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL"; }

// A fault found while building the tree; it stops the reading at once.
struct Fault {
  int line = 0, column = 0;
  std::string message;
};

// Copies the text out, because Parse frees the event right after it is taken. A missing tag or
// anchor comes back as "", the same as an empty one.
std::string TokenText(fy_token* token) {
  if (token == nullptr) return "";
  std::size_t length = 0;
  const char* text = fy_token_get_text(token, &length);
  return text == nullptr ? std::string() : std::string(text, length);
}

class TreeBuilder {
 public:
  explicit TreeBuilder(const Limits& limits) : limits_(limits) {}

  std::shared_ptr<Node> first() const { return first_; }
  // Where the last event stood.
  int line() const { return line_; }
  int column() const { return column_; }

  // Takes one event; a fault stops the reading.
  std::optional<Fault> Take(fy_event* event) {
    // The parser counts lines and columns from 0, messages from 1. An event without a mark leaves
    // the last position in place.
    if (const fy_mark* mark = fy_event_start_mark(event)) {
      line_ = mark->line + 1;
      column_ = mark->column + 1;
    }
    // Later documents are only checked for form by the parser.
    if (first_done_) return std::nullopt;
    switch (event->type) {
      // The tree is handed out only when its document ends; until then first() is null, as it
      // stays for a text without a document.
      case FYET_DOCUMENT_END:
        first_done_ = true;
        first_ = root_;
        break;
      case FYET_SCALAR:
        return Scalar(event);
      case FYET_ALIAS:
        return Alias(event);
      case FYET_SEQUENCE_START:
        return OpenCollection(event, Node::Kind::kSequence);
      case FYET_MAPPING_START:
        return OpenCollection(event, Node::Kind::kMapping);
      case FYET_SEQUENCE_END:
      case FYET_MAPPING_END:
        return CloseCollection();
      default:
        break;
    }
    return std::nullopt;
  }

 private:
  struct Open {
    std::shared_ptr<Node> node;
    std::string anchor;
  };

  Fault FaultHere(std::string message) const { return Fault{line_, column_, std::move(message)}; }

  std::optional<Fault> Count(std::size_t nodes) {
    // A total equal to the limit still passes. An alias to a list of three scalars adds 4 although
    // no node is created, which bounds what a reader that walks the expanded tree has to do.
    total_ += nodes;
    if (total_ > limits_.max_nodes) {
      return FaultHere(fmt::format("the document holds more than {} nodes, aliases expanded", limits_.max_nodes));
    }
    return std::nullopt;
  }

  Fault TooDeep() const {
    return FaultHere(fmt::format("the document nests deeper than {} levels", limits_.max_depth));
  }

  std::string TagOf(fy_event* event) {
    fy_token* tag = fy_event_get_tag_token(event);
    return tag == nullptr ? std::string() : TokenText(tag);
  }

  std::optional<Fault> Scalar(fy_event* event) {
    if (auto f = Count(1)) return f;
    auto node = std::make_shared<Node>();
    node->line = line_;
    node->column = column_;
    std::string tag = TagOf(event);
    node->value = TokenText(event->scalar.value);
    bool plain = fy_token_scalar_style(event->scalar.value) == FYSS_PLAIN;
    // A tag outranks the null test, so "!!str ~" is a scalar with the text "~". A quoted "null" is
    // a scalar too, tagged "!" to set it apart from the plain word.
    if (!tag.empty()) {
      node->kind = Node::Kind::kScalar;
      node->tag = tag;
    } else if (plain && IsNullText(node->value)) {
      node->kind = Node::Kind::kNull;
    } else {
      node->kind = Node::Kind::kScalar;
      node->tag = plain ? "?" : "!";
    }
    Attach(node, TokenText(fy_event_get_anchor_token(event)));
    return std::nullopt;
  }

  std::optional<Fault> Alias(fy_event* event) {
    // The mark is the anchor's name; the "*" stands just before it.
    if (column_ > 1) --column_;
    std::string name = TokenText(event->alias.anchor);
    // An open collection is not yet in anchors_, so this search is what finds a cycle such as "&a
    // [*a]". It comes first because anchors_ may still hold an earlier node of the same name.
    for (const auto& o : open_) {
      if (o.anchor == name) return FaultHere("an alias refers to a node that contains it");
    }
    auto it = anchors_.find(name);
    if (it == anchors_.end()) return FaultHere("the referenced anchor is not defined");
    NodePtr target = it->second;
    // The shared node brings its own levels with it: under two open collections, a target of
    // height 3 reaches level 5.
    if (static_cast<int>(open_.size()) + target->height > limits_.max_depth) return TooDeep();
    if (auto f = Count(target->expanded_size)) return f;
    AddChild(target);
    return std::nullopt;
  }

  std::optional<Fault> OpenCollection(fy_event* event, Node::Kind kind) {
    if (static_cast<int>(open_.size()) + 1 > limits_.max_depth) return TooDeep();
    if (auto f = Count(1)) return f;
    auto node = std::make_shared<Node>();
    node->kind = kind;
    std::string tag = TagOf(event);
    node->tag = tag.empty() ? "?" : tag;
    node->line = line_;
    node->column = column_;
    std::string anchor = TokenText(fy_event_get_anchor_token(event));
    // Added to its parent before it is pushed; in the other order the node would become its own
    // child, since AddChild appends to the top of the stack.
    AddChild(node);
    open_.push_back({node, std::move(anchor)});
    return std::nullopt;
  }

  std::optional<Fault> CloseCollection() {
    Open top = std::move(open_.back());
    open_.pop_back();
    Node& node = *top.node;
    if (node.kind == Node::Kind::kMapping) {
      // Has to run before the sums below, because it replaces the children they are taken from.
      if (auto f = MergeKeys(node)) return f;
    }
    if (node.kind == Node::Kind::kSequence) node.own_children = node.children.size();
    // The children are complete by now, so one level suffices. For [a, [b]] the inner list has
    // size 2 and height 2, the outer one size 1 + 1 + 2 = 4 and height 3.
    for (const auto& child : node.children) {
      node.expanded_size += child->expanded_size;
      node.height = std::max(node.height, child->height + 1);
    }
    // Registered only once size and height are final, as Alias relies on both. An anchor name used
    // again replaces the earlier node for the aliases that follow.
    if (!top.anchor.empty()) anchors_[top.anchor] = top.node;
    return std::nullopt;
  }

  // A quoted "<<" carries the tag "!" and is therefore an ordinary key.
  static bool IsMergeKey(const Node& key) {
    return key.kind == Node::Kind::kScalar && key.value == "<<" &&
           (key.tag == "?" || key.tag == std::string(kCoreTagPrefix) + "merge");
  }

  // Moves the pairs of merged mappings behind the mapping's own; a key the mapping (or an
  // earlier merged mapping) already holds is not taken again.
  std::optional<Fault> MergeKeys(Node& node) {
    // With b = {k: 1, m: 3}, the mapping {<<: *b, k: 2} becomes k: 2, m: 3 with own_children 2;
    // the merge key and its value leave the tree. A source was closed earlier, so its children
    // already include whatever it merged itself.
    std::vector<NodePtr> own;
    std::vector<NodePtr> sources;
    const Node* merge_key = nullptr;
    for (std::size_t i = 0; i + 1 < node.children.size(); i += 2) {
      const NodePtr& key = node.children[i];
      const NodePtr& value = node.children[i + 1];
      if (!IsMergeKey(*key)) {
        own.push_back(key);
        own.push_back(value);
        continue;
      }
      if (merge_key != nullptr) {
        return Fault{key->line, key->column, "the merge key << is repeated"};
      }
      merge_key = key.get();
      if (value->kind == Node::Kind::kMapping) {
        sources.push_back(value);
      } else if (value->kind == Node::Kind::kSequence) {
        for (const auto& item : value->children) {
          if (item->kind != Node::Kind::kMapping) {
            return Fault{item->line, item->column, "a merge key takes a mapping or a sequence of mappings"};
          }
          sources.push_back(item);
        }
      } else {
        return Fault{value->line, value->column, "a merge key takes a mapping or a sequence of mappings"};
      }
    }
    if (merge_key == nullptr) {
      node.own_children = node.children.size();
      return std::nullopt;
    }
    node.own_children = own.size();
    std::set<std::string> present;
    for (std::size_t i = 0; i < own.size(); i += 2) {
      // Keys are compared by text alone, whatever their tags. Keys that are collections are not
      // compared, so a merged one is always taken.
      if (own[i]->kind != Node::Kind::kMapping && own[i]->kind != Node::Kind::kSequence) present.insert(own[i]->value);
    }
    for (const auto& source : sources) {
      for (std::size_t i = 0; i + 1 < source->children.size(); i += 2) {
        const NodePtr& key = source->children[i];
        bool scalar_key = key->kind != Node::Kind::kMapping && key->kind != Node::Kind::kSequence;
        // The insertion also records the key, so among several sources the one listed first wins.
        if (scalar_key && !present.insert(key->value).second) continue;
        // Merged pairs are charged on top of what their source cost where it was read, since they
        // now appear in this mapping as well.
        if (auto f = Count(key->expanded_size + source->children[i + 1]->expanded_size)) return f;
        own.push_back(key);
        own.push_back(source->children[i + 1]);
      }
    }
    node.children = std::move(own);
    return std::nullopt;
  }

  void AddChild(const NodePtr& node) {
    if (open_.empty()) {
      // Casting const away is well defined because TreeBuilder creates its nodes as non-const
      // objects.
      root_ = std::const_pointer_cast<Node>(node);
      return;
    }
    open_.back().node->children.push_back(node);
  }

  // A scalar cannot contain an alias to itself, so its anchor can be registered at once, unlike a
  // collection's.
  void Attach(const std::shared_ptr<Node>& node, const std::string& anchor) {
    node->own_children = 0;
    AddChild(node);
    if (!anchor.empty()) anchors_[anchor] = node;
  }

  const Limits& limits_;
  std::shared_ptr<Node> root_;
  std::shared_ptr<Node> first_;
  bool first_done_ = false;
  // Outermost first; its size is the current nesting depth.
  std::vector<Open> open_;
  std::map<std::string, NodePtr> anchors_;
  std::size_t total_ = 0;
  int line_ = 1, column_ = 1;
};

// The parser reports its errors to a diagnostic object that keeps them instead of printing.
struct Diagnostics {
  fy_diag* diag = nullptr;
  Diagnostics() {
    fy_diag_cfg cfg;
    fy_diag_cfg_default(&cfg);
    // No stream and an empty output function keep the parser silent; the errors are collected for
    // FirstError instead.
    cfg.fp = nullptr;
    cfg.output_fn = [](fy_diag*, void*, const char*, size_t) {};
    cfg.colorize = false;
    diag = fy_diag_create(&cfg);
    if (diag != nullptr) fy_diag_set_collect_errors(diag, true);
  }
  ~Diagnostics() {
    if (diag != nullptr) fy_diag_destroy(diag);
  }
  Diagnostics(const Diagnostics&) = delete;
  Diagnostics& operator=(const Diagnostics&) = delete;

  // The first error, or the place where the parser stopped when it named none.
  std::string FirstError(int line, int column) const {
    void* it = nullptr;
    while (fy_diag_error* e = fy_diag_errors_iterate(diag, &it)) {
      // Passes over reports below error level, such as warnings, and those without a message.
      if (e->type < FYET_ERROR || e->msg == nullptr) continue;
      return fmt::format("line {}, column {}: {}", e->line, e->column, WithoutQuotedText(e->msg));
    }
    return fmt::format("line {}, column {}: the text is not well-formed YAML", line, column);
  }

  // The parser's reasons quote at most a character of the text ("invalid escape '.'"); longer
  // quotations could be content, so they are left out.
  static std::string WithoutQuotedText(std::string_view reason) {
    std::string out;
    for (std::size_t i = 0; i < reason.size(); ++i) {
      char c = reason[i];
      std::size_t close = c == '\'' || c == '"' ? reason.find(c, i + 1) : std::string_view::npos;
      // "'.'" encloses one byte and is kept, while 'abc' encloses three and becomes '...'. A quote
      // mark that has no partner is copied like any other character.
      if (close != std::string_view::npos && close - i - 1 > 2) {
        out += c;
        out += "...";
        out += c;
        i = close;
        continue;
      }
      out += c;
    }
    return out;
  }
};

struct Parser {
  fy_parser* parser = nullptr;
  explicit Parser(fy_diag* diag) {
    fy_parse_cfg cfg{};
    cfg.flags = static_cast<fy_parse_cfg_flags>(FYPCF_QUIET | FYPCF_JSON_NONE | FYPCF_DISABLE_MMAP_OPT |
                                                FYPCF_DISABLE_RECYCLING);
    cfg.diag = diag;
    parser = fy_parser_create(&cfg);
  }
  ~Parser() {
    if (parser != nullptr) fy_parser_destroy(parser);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
};

}  // namespace

errors::Result<Document> Parse(std::string_view text, const Limits& limits) {
  if (text.size() > limits.max_bytes) {
    return errors::Fail(
        fmt::format("the text is {} bytes long, more than the limit of {} bytes", text.size(), limits.max_bytes));
  }
  if (auto ok = CheckCharacters(text); !ok) return errors::Fail(ok.error());
  // Declared before the parser and so destroyed after it, because the parser reports to this
  // object for as long as it exists.
  Diagnostics diagnostics;
  if (diagnostics.diag == nullptr) return errors::Fail("the YAML reader could not start");
  Parser parser(diagnostics.diag);
  if (parser.parser == nullptr || fy_parser_set_string(parser.parser, text.data(), text.size()) != 0) {
    return errors::Fail("the YAML reader could not start");
  }
  TreeBuilder builder(limits);
  while (fy_event* event = fy_parser_parse(parser.parser)) {
    auto fault = builder.Take(event);
    // Freed before the fault is looked at, so that the early return does not leak the event.
    fy_parser_event_free(parser.parser, event);
    if (fault) return errors::Fail(fmt::format("line {}, column {}: {}", fault->line, fault->column, fault->message));
  }
  // The loop ends on a null event both at the end of the text and on a syntax error; only this
  // flag tells the two apart.
  if (fy_parser_get_stream_error(parser.parser)) {
    return errors::Fail(diagnostics.FirstError(builder.line(), builder.column()));
  }
  return Document{builder.first()};
}

}  // namespace orx::yaml
