/*
 * Turns YAML text into a checked node tree, and a node tree into JSON. Parse loads the text and
 * walks it with CheckKeys, so a caller gets an error instead of a tree with repeated keys,
 * excessive nesting or too many visits. Find leans on that check: it ignores letter case and stops
 * at its first match. ToJson makes a second walk with a visit count of its own and does not look
 * for repeated keys.
 */
#include "platform/kube/yaml_tree.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <regex>
#include <set>

#include "platform/text/quote.h"

namespace orx::kube::yaml {

namespace {

// Aliases let a small document name the same subtree many times; walking it is bounded.
constexpr std::size_t kMaxNodes = 200000;
// The root is at depth 0, so depth 200 passes and 201 fails. Both walks below recurse once per
// level, which makes this a bound on their stack use too.
constexpr int kMaxDepth = 200;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The count is shared by reference through the whole recursion and grows per visit, not per
// distinct node: a subtree named by ten aliases counts ten times.
errors::Status CheckKeys(const YAML::Node& node, int depth, std::size_t& visited) {
  if (++visited > kMaxNodes) return errors::Fail("document too large or too deeply aliased");
  if (depth > kMaxDepth) return errors::Fail(fmt::format("{}: nesting deeper than {} levels", Where(node), kMaxDepth));
  if (node.IsSequence()) {
    for (const auto& item : node) {
      if (auto s = CheckKeys(item, depth + 1, visited); !s) return s;
    }
  } else if (node.IsMap()) {
    std::set<std::string> seen;
    for (const auto& member : node) {
      // Keys collide without regard to letter case, so "Name" beside "name" is a repeat. Keys that
      // are not scalars are left out of the comparison.
      if (member.first.IsScalar() && !seen.insert(Lower(member.first.Scalar())).second) {
        return errors::Fail(fmt::format("{}: key {} is repeated", Where(member.first), text::Quote(member.first.Scalar())));
      }
      if (auto s = CheckKeys(member.second, depth + 1, visited); !s) return s;
    }
  }
  return {};
}

// yaml-cpp tags a quoted or block scalar "!" and an untagged plain one "?"; that is how a quoted
// "5" stays text while a bare 5 becomes a number.
bool IsPlain(const YAML::Node& node) { return node.Tag() != "!"; }

nlohmann::json PlainScalar(const std::string& s) {
  static const std::regex kInt(R"([-+]?(0|[1-9][0-9]*))");
  static const std::regex kFloat(R"([-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?)");
  if (s == "true" || s == "True" || s == "TRUE") return true;
  if (s == "false" || s == "False" || s == "FALSE") return false;
  if (std::regex_match(s, kInt)) {
    // strtoll reports overflow through errno and does not clear it on success. 9223372036854775808
    // is one too large, so it falls through to the float pattern and becomes a double.
    errno = 0;
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == 0) return v;
  }
  if (std::regex_match(s, kFloat)) return std::strtod(s.c_str(), nullptr);
  return s;
}

errors::Result<nlohmann::json> Convert(const YAML::Node& node, int depth, std::size_t& visited) {
  if (++visited > kMaxNodes) return errors::Fail("document too large or too deeply aliased");
  if (depth > kMaxDepth) return errors::Fail(fmt::format("{}: nesting deeper than {} levels", Where(node), kMaxDepth));
  if (!node.IsDefined() || node.IsNull()) return nlohmann::json(nullptr);
  if (node.IsScalar()) return IsPlain(node) ? PlainScalar(node.Scalar()) : nlohmann::json(node.Scalar());
  if (node.IsSequence()) {
    auto out = nlohmann::json::array();
    for (const auto& item : node) {
      auto v = Convert(item, depth + 1, visited);
      if (!v) return v;
      out.push_back(std::move(*v));
    }
    return out;
  }
  auto out = nlohmann::json::object();
  for (const auto& member : node) {
    if (!member.first.IsScalar()) return errors::Fail(fmt::format("{}: a key must be a text", Where(member.first)));
    auto v = Convert(member.second, depth + 1, visited);
    if (!v) return v;
    out[member.first.Scalar()] = std::move(*v);
  }
  return out;
}

}  // namespace

errors::Result<YAML::Node> Parse(std::string_view text) {
  YAML::Node root;
  try {
    root = YAML::Load(std::string(text));
  } catch (const YAML::Exception& e) {
    // The mark is 0-based; the message names the fault, never the text around it.
    return errors::Fail(fmt::format("yaml: line {}, column {}: {}", e.mark.line + 1, e.mark.column + 1, e.msg));
  } catch (const std::exception& e) {
    return errors::Fail(fmt::format("yaml: {}", e.what()));
  }
  std::size_t visited = 0;
  if (auto s = CheckKeys(root, 0, visited); !s) return errors::Fail(s.error());
  return root;
}

std::string Where(const YAML::Node& node) {
  auto mark = node.Mark();
  if (mark.is_null()) return "(unknown position)";
  return fmt::format("line {}, column {}", mark.line + 1, mark.column + 1);
}

std::string KindName(const YAML::Node& node) {
  if (!node.IsDefined() || node.IsNull()) return "null";
  if (node.IsMap()) return "a mapping";
  if (node.IsSequence()) return "a list";
  return "a text";
}

// A missing key and a node that is no mapping both give nullopt, while a key whose value is null
// gives a null node.
std::optional<YAML::Node> Find(const YAML::Node& map, std::string_view key) {
  if (!map.IsMap()) return std::nullopt;
  std::string wanted = Lower(key);
  for (const auto& member : map) {
    if (member.first.IsScalar() && Lower(member.first.Scalar()) == wanted) return member.second;
  }
  return std::nullopt;
}

errors::Result<nlohmann::json> ToJson(const YAML::Node& node) {
  std::size_t visited = 0;
  return Convert(node, 0, visited);
}

}  // namespace orx::kube::yaml
