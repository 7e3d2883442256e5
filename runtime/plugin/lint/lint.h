// Checks a plugin's command tree against the host tool's standard vocabulary: the terms of the
// root and its direct children, and the names of flags throughout the tree.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cli/command.h"
#include "platform/errors/error.h"

namespace orx::plugin::lint {

// Exempts a command or a flag from the checks.
inline constexpr const char* kNoLintAnnotation = "no-lint";

// The vocabulary, read from the word list that is compiled into the program.
struct pexoTerms {
  std::vector<std::string> Nouns;
  std::vector<std::string> Verbs;
  std::vector<std::string> GlobalFlags;
  std::vector<std::string> CmdFlags;
};

// Findings by command usage string; ordered so that reports come out the same every time.
using Results = std::map<std::string, std::vector<std::string>>;

struct commandLintConfig {
  pexoTerms cliTerms;
  cli::Command* cmd = nullptr;  // the lint command; its parent is what gets checked
};

class commandLint {
 public:
  virtual ~commandLint() = default;
  // Resets the check for a new run.
  virtual void Init(const commandLintConfig& config) = 0;
  virtual Results Execute() = 0;
};

// Top-level term of the root (a noun) and subcommand terms of its children (nouns or verbs).
class QRMTerms : public commandLint {
 public:
  void Init(const commandLintConfig& config) override;
  Results Execute() override;

 private:
  cli::Command* cmd = nullptr;
  std::vector<std::string> nouns;
  std::vector<std::string> verbs;
};

// Command flags and global (persistent) flags, through every command that has flags.
class QRMFlags : public commandLint {
 public:
  void Init(const commandLintConfig& config) override;
  Results Execute() override;
  void lint(cli::Command& command);

 private:
  cli::Command* cmd = nullptr;
  std::vector<std::string> cmdFlags;
  std::vector<std::string> globalFlags;
  Results results;
};

// The checks, in the order they run; each lives for the whole process.
const std::vector<commandLint*>& commandLints();

class CommandLintRunner {
 public:
  explicit CommandLintRunner(commandLintConfig cfg) : config(std::move(cfg)) {}
  // True when no check found anything.
  bool Run();
  // The findings as a table on the lint command's output stream, then "---".
  void Output();
  const Results& Findings() const { return results; }

 private:
  Results results;
  commandLintConfig config;
};

errors::Result<CommandLintRunner> NewCommandLinter(cli::Command& command);

// The embedded word list, as YAML text.
std::string_view WordList();
errors::Result<pexoTerms> loadPluginWords(cli::Command& command);
// Parses a word list; a parse error is also printed through the command as "Unmarshal: ...".
errors::Result<pexoTerms> ParsePluginWords(cli::Command& command, std::string_view yaml_text);

bool contains(const std::vector<std::string>& list, const std::string& word);
// The first word of a usage string; empty when it has none.
std::string rawUse(const std::string& usage);

}  // namespace orx::plugin::lint
