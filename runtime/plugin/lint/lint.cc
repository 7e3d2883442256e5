/*
 * Reads the vocabulary from YAML and holds a plugin's command tree against it. Parsing fills one
 * word list per known key, and each check copies the lists it needs in Init before Execute walks
 * the tree. Both checks start at the parent of the lint command and find nothing when there is
 * none. Findings are grouped under usage strings, so commands with equal usage strings share one
 * entry.
 */
#include "runtime/plugin/lint/lint.h"

#include <fmt/core.h>

#include <algorithm>

#include "platform/text/unicode.h"
#include "platform/yaml/parse.h"

namespace orx::plugin::lint {
namespace {

// The texts of the sequence under `key`; none when it is absent or null.
errors::Result<std::vector<std::string>> ReadList(const yaml::Node& root, std::string_view key) {
  // A mapping keeps keys and values alternately in its children, hence the step of two. The first
  // match decides when a key occurs twice.
  for (std::size_t i = 0; i + 1 < root.children.size(); i += 2) {
    if (root.children[i]->value != key) continue;
    const yaml::Node& list = *root.children[i + 1];
    if (list.kind == yaml::Node::Kind::kNull) return std::vector<std::string>();
    std::vector<std::string> words;
    // Turns false at the first item that is not a scalar, which ends the loop and rejects the
    // whole list instead of returning part of it.
    bool texts = list.kind == yaml::Node::Kind::kSequence;
    for (std::size_t k = 0; texts && k < list.children.size(); ++k) {
      texts = list.children[k]->kind == yaml::Node::Kind::kScalar;
      if (texts) words.push_back(list.children[k]->value);
    }
    if (!texts) {
      return errors::Fail(fmt::format("yaml: {}{} must be a sequence of texts", yaml::PositionPrefix(list), key));
    }
    return words;
  }
  return std::vector<std::string>();
}

// Only the presence of the key counts; its value is not looked at.
bool HasCommandAnnotation(const cli::Command& command) { return command.annotations.contains(kNoLintAnnotation); }

}  // namespace

bool contains(const std::vector<std::string>& list, const std::string& word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// Skips leading white space and ends at the next white space. For "  lint\targs", start becomes 2,
// the loop stops at 6, and the four bytes between are "lint".
std::string rawUse(const std::string& usage) {
  std::size_t i = 0;
  std::size_t start = std::string::npos;
  while (i < usage.size()) {
    char32_t cp = 0;
    int len = text::DecodeUtf8(usage, i, &cp);
    bool space = len > 0 && text::IsSpace(cp);
    if (space && start != std::string::npos) break;
    if (!space && start == std::string::npos) start = i;
    // A byte that cannot be decoded counts as part of a word and advances by one, so the loop ends
    // on malformed text too.
    i += len > 0 ? static_cast<std::size_t>(len) : 1;
  }
  if (start == std::string::npos) return "";
  return usage.substr(start, i - start);
}

errors::Result<pexoTerms> ParsePluginWords(cli::Command& command, std::string_view yaml_text) {
  // Every failure goes through here so that it is printed as well as returned. The message is
  // formatted before it is moved into the error.
  auto fail = [&](std::string message) -> errors::Result<pexoTerms> {
    command.Print(fmt::format("Unmarshal: {}", message));
    return errors::Fail(std::move(message));
  };
  auto document = yaml::Parse(yaml_text);
  if (!document) return fail("yaml: " + document.error().message());
  pexoTerms terms;
  // An empty document is no error: it gives four empty lists.
  if (!document->root || document->root->kind == yaml::Node::Kind::kNull) return terms;
  const yaml::Node& root = *document->root;
  if (root.kind != yaml::Node::Kind::kMapping) {
    return fail(fmt::format("yaml: {}the word list is not a mapping", yaml::PositionPrefix(root)));
  }
  // Pairs each YAML key with the field it fills. A key that is absent leaves its list empty, and
  // keys not named here are ignored.
  std::pair<std::string_view, std::vector<std::string>*> lists[] = {{"nouns", &terms.Nouns},
                                                                    {"verbs", &terms.Verbs},
                                                                    {"global-flags", &terms.GlobalFlags},
                                                                    {"command-flags", &terms.CmdFlags}};
  for (auto& [key, out] : lists) {
    auto words = ReadList(root, key);
    if (!words) return fail(words.error().message());
    *out = std::move(*words);
  }
  return terms;
}

errors::Result<pexoTerms> loadPluginWords(cli::Command& command) { return ParsePluginWords(command, WordList()); }

void QRMTerms::Init(const commandLintConfig& config) {
  cmd = config.cmd != nullptr ? config.cmd->Parent() : nullptr;
  nouns = config.cliTerms.Nouns;
  verbs = config.cliTerms.Verbs;
}

// Findings for the children are filed under the root's usage string, not their own. With root "vm
// NAME" and an unknown child "foo", both messages appear under "vm NAME", the root's first.
Results QRMTerms::Execute() {
  Results results;
  if (cmd == nullptr || HasCommandAnnotation(*cmd)) return results;
  // A command without a name has no term to judge.
  const std::string top = rawUse(cmd->use);
  if (!top.empty() && !contains(nouns, top)) {
    results[cmd->use].push_back(fmt::format("unknown top-level term {}, expected standard noun", top));
  }
  for (const auto& child : cmd->Commands()) {
    const std::string word = rawUse(child->use);
    // The first word decides, so "help [command]" is passed over like a plain "help".
    if (word.empty() || word == "lint" || word == "help") continue;
    if (!contains(nouns, word) && !contains(verbs, word)) {
      results[cmd->use].push_back(fmt::format("unknown subcommand term {}, expected standard term", word));
    }
  }
  return results;
}

void QRMFlags::Init(const commandLintConfig& config) {
  cmd = config.cmd != nullptr ? config.cmd->Parent() : nullptr;
  cmdFlags = config.cliTerms.CmdFlags;
  globalFlags = config.cliTerms.GlobalFlags;
  // The object outlives a single run, so findings left from an earlier tree would otherwise be
  // reported again.
  results = {};
}

Results QRMFlags::Execute() {
  if (cmd != nullptr) lint(*cmd);
  return results;
}

void QRMFlags::lint(cli::Command& command) {
  // Compares the whole usage string: "lint now" is still checked. Returning here leaves out the
  // command's children as well.
  if (command.use == "lint") return;
  cli::FlagSet& persistent = command.PersistentFlags();
  for (const auto& flag : command.Flags().Sorted()) {
    // Persistent flags merged into the flag set are judged as global flags below.
    if (persistent.Lookup(flag->name) != nullptr) continue;
    if (flag->annotations.contains(kNoLintAnnotation)) continue;
    if (contains(cmdFlags, flag->name)) continue;
    results[command.use].push_back(fmt::format("unexpected flag {}, expected standard flag", flag->name));
  }
  for (const auto& flag : persistent.Sorted()) {
    if (contains(globalFlags, flag->name)) continue;
    results[command.use].push_back(fmt::format("unexpected global flag {}, expected standard flag", flag->name));
  }
  for (const auto& child : command.Commands()) {
    // A child without flags is not entered, so the flags of commands below it are not judged
    // either.
    if (child->Flags().HasFlags() || child->PersistentFlags().HasFlags()) lint(*child);
  }
}

}  // namespace orx::plugin::lint
