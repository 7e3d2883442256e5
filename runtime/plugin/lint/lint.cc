#include "runtime/plugin/lint/lint.h"

#include <fmt/core.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>

#include "platform/text/unicode.h"

namespace orx::plugin::lint {
namespace {

std::vector<std::string> ReadList(const YAML::Node& root, const char* key) {
  const YAML::Node node = root[key];
  if (!node || node.IsNull()) return {};
  return node.as<std::vector<std::string>>();
}

bool HasCommandAnnotation(const cli::Command& command) {
  return command.annotations.contains(kNoLintAnnotation);
}

}  // namespace

bool contains(const std::vector<std::string>& list, const std::string& word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

std::string rawUse(const std::string& usage) {
  std::size_t i = 0;
  std::size_t start = std::string::npos;
  while (i < usage.size()) {
    char32_t cp = 0;
    int len = text::DecodeUtf8(usage, i, &cp);
    bool space = len > 0 && text::IsSpace(cp);
    if (space && start != std::string::npos) break;
    if (!space && start == std::string::npos) start = i;
    i += len > 0 ? static_cast<std::size_t>(len) : 1;
  }
  if (start == std::string::npos) return "";
  return usage.substr(start, i - start);
}

errors::Result<pexoTerms> parsePluginWords(cli::Command& command, std::string_view yaml_text) {
  try {
    const YAML::Node root = YAML::Load(std::string(yaml_text));
    if (root && !root.IsNull() && !root.IsMap()) {
      throw YAML::Exception(root.Mark(), "the word list is not a mapping");
    }
    pexoTerms terms;
    if (root && root.IsMap()) {
      terms.Nouns = ReadList(root, "nouns");
      terms.Verbs = ReadList(root, "verbs");
      terms.GlobalFlags = ReadList(root, "global-flags");
      terms.CmdFlags = ReadList(root, "command-flags");
    }
    return terms;
  } catch (const YAML::Exception& e) {
    command.Print(fmt::format("Unmarshal: {}", e.what()));
    return errors::Fail(e.what());
  }
}

errors::Result<pexoTerms> loadPluginWords(cli::Command& command) {
  return parsePluginWords(command, wordList());
}

void QRMTerms::Init(const commandLintConfig& config) {
  cmd = config.cmd != nullptr ? config.cmd->Parent() : nullptr;
  nouns = config.cliTerms.Nouns;
  verbs = config.cliTerms.Verbs;
}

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
    if (word.empty() || word == "lint" || word == "help") continue;
    if (!contains(nouns, word) && !contains(verbs, word)) {
      results[cmd->use].push_back(
          fmt::format("unknown subcommand term {}, expected standard term", word));
    }
  }
  return results;
}

void QRMFlags::Init(const commandLintConfig& config) {
  cmd = config.cmd != nullptr ? config.cmd->Parent() : nullptr;
  cmdFlags = config.cliTerms.CmdFlags;
  globalFlags = config.cliTerms.GlobalFlags;
  results = {};
}

Results QRMFlags::Execute() {
  if (cmd != nullptr) lint(*cmd);
  return results;
}

void QRMFlags::lint(cli::Command& command) {
  if (command.use == "lint") return;
  cli::FlagSet& persistent = command.PersistentFlags();
  for (const auto& flag : command.Flags().Sorted()) {
    // Persistent flags merged into the flag set are judged as global flags below.
    if (persistent.Lookup(flag->name) != nullptr) continue;
    if (flag->annotations.contains(kNoLintAnnotation)) continue;
    if (contains(cmdFlags, flag->name)) continue;
    results[command.use].push_back(
        fmt::format("unexpected flag {}, expected standard flag", flag->name));
  }
  for (const auto& flag : persistent.Sorted()) {
    if (contains(globalFlags, flag->name)) continue;
    results[command.use].push_back(
        fmt::format("unexpected global flag {}, expected standard flag", flag->name));
  }
  for (const auto& child : command.Commands()) {
    if (child->Flags().HasFlags() || child->PersistentFlags().HasFlags()) lint(*child);
  }
}

}  // namespace orx::plugin::lint
