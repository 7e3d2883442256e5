/*
 * Walks the words of a command line down the command tree and builds the error for a word that
 * names no command. Descend repeats one step: gather the flags accepted at the current command,
 * let FirstPositional skip flags and their values, and match the word it finds against the
 * children. The flag set is rebuilt at each level, because a word can be a command or a flag's
 * value depending on the flags known there. Find adds a check at the top of the tree, and
 * SuggestionsFor supplies the near misses.
 */
#include "platform/cli/command_search.h"

#include <algorithm>

#include "platform/text/quote.h"

namespace orx::cli {
namespace detail {

FlagSet AcceptedFlags(Command& cmd) {
  FlagSet all;
  all.AddFlagSet(cmd.Flags());
  all.AddFlagSet(cmd.PersistentFlags());
  for (Command* p = cmd.Parent(); p != nullptr; p = p->Parent()) all.AddFlagSet(p->PersistentFlags());
  return all;
}

bool TakesNextWord(const FlagSet& flags, const std::string& word) {
  if (word.size() < 2 || word[0] != '-' || word == "--" || word.find('=') != std::string::npos) {
    return false;
  }
  if (word.starts_with("--")) {
    const Flag* flag = flags.Lookup(word.substr(2));
    return flag != nullptr && !flag->value->IsBoolFlag();
  }
  // The first shorthand that takes a value ends the group. With a boolean n and a v that takes a
  // value, "-nv" reaches v at the last letter and needs the next word, while in "-v1" the "1" is
  // already the value.
  for (std::size_t i = 1; i < word.size(); ++i) {
    const Flag* flag = flags.ShorthandLookup(word.substr(i, 1));
    if (flag == nullptr) return false;
    if (!flag->value->IsBoolFlag()) return i + 1 == word.size();  // else the rest is its value
  }
  return false;
}

std::optional<std::size_t> FirstPositional(const FlagSet& flags, const Args& words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "--") return std::nullopt;
    if (w.empty() || w == "-") continue;
    if (w[0] != '-') return i;
    if (TakesNextWord(flags, w)) ++i;
  }
  return std::nullopt;
}

std::pair<Command*, Args> Descend(Command& start, const Args& words) {
  Command* cur = &start;
  Args rest = words;
  while (true) {
    auto index = FirstPositional(AcceptedFlags(*cur), rest);
    if (!index) break;
    const std::string& word = rest[*index];
    CommandPtr next;
    for (const auto& child : cur->Commands()) {
      if (child->Name() == word || child->HasAlias(word)) {
        next = child;
        break;
      }
    }
    if (!next) break;
    // Only the command word goes; flags before it stay for the later parse, so "--verbose 5
    // console vm1" leaves "--verbose 5 vm1". `word` refers into rest and must not be read after
    // this.
    rest.erase(rest.begin() + static_cast<long>(*index));
    cur = next.get();
  }
  return {cur, rest};
}

errors::Error UnknownCommand(const Command& cmd, const std::string& word) {
  std::string message = "unknown command " + text::Quote(word) + " for " + text::Quote(cmd.CommandPath());
  const auto suggestions = cmd.SuggestionsFor(word);
  if (!suggestions.empty()) {
    message += "\n\nDid you mean this?\n";
    for (const auto& s : suggestions) message += "\t" + s + "\n";
  }
  return errors::Error(message);
}

}  // namespace detail

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// One row of the edit table is enough: row[j] is the distance from the first i letters of a to the
// first j of b, and `diagonal` saves the value up and to the left before it is overwritten.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

constexpr std::size_t kSuggestionDistance = 2;

}  // namespace

std::vector<std::string> Command::SuggestionsFor(const std::string& typed) const {
  const std::string want = Lower(typed);
  std::vector<std::string> out;
  for (const auto& child : Commands()) {
    if (!child->IsAvailableCommand()) continue;
    const std::string name = Lower(child->Name());
    // The prefix test catches short beginnings: "gr" is three edits from "group", too far for the
    // distance alone.
    if (EditDistance(want, name) <= kSuggestionDistance || name.starts_with(want)) {
      out.push_back(child->Name());
    }
  }
  return out;
}

errors::Result<std::pair<Command*, Args>> Command::Find(const Args& words) {
  auto [found, rest] = detail::Descend(*this, words);
  // Only the top of a tree rejects a stray word here; below it, the word may be an argument.
  if (!found->HasParent() && !found->Commands().empty()) {
    // Descend stopped at this word because no child has it as name or alias.
    if (auto index = detail::FirstPositional(detail::AcceptedFlags(*found), rest)) {
      return errors::Fail(detail::UnknownCommand(*found, rest[*index]));
    }
  }
  return std::pair<Command*, Args>{found, rest};
}

}  // namespace orx::cli
