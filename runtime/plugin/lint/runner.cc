/*
 * Runs the checks one after the other for one lint command and gathers their findings for the
 * report. A runner is made with the loaded vocabulary, then Run fills the results that Output
 * prints as a table.
 */
#include <ostream>

#include "runtime/component/outputwriter.h"
#include "runtime/plugin/lint/lint.h"

namespace orx::plugin::lint {

const std::vector<commandLint*>& commandLints() {
  // Shared by every runner in the process, which is why each run begins with Init.
  static QRMTerms terms;
  static QRMFlags flags;
  static const std::vector<commandLint*> checks{&terms, &flags};
  return checks;
}

errors::Result<CommandLintRunner> NewCommandLinter(cli::Command& command) {
  auto terms = loadPluginWords(command);
  if (!terms) return errors::Fail(terms.error());
  return CommandLintRunner(commandLintConfig{std::move(*terms), &command});
}

bool CommandLintRunner::Run() {
  bool clean = true;
  for (commandLint* check : commandLints()) {
    check->Init(config);
    for (auto& [key, messages] : check->Execute()) {
      // Both checks can report under the same usage string; appending keeps term findings ahead of
      // flag findings.
      auto& list = results[key];
      list.insert(list.end(), messages.begin(), messages.end());
      clean = false;
    }
  }
  return clean;
}

void CommandLintRunner::Output() {
  std::ostream& out = config.cmd->OutOrStdout();
  auto writer = component::NewOutputWriterWithOptions(out, component::OutputType("table"), {}, "command", "lint");
  for (const auto& [key, messages] : results) {
    for (const auto& message : messages) writer->AddRow(key, message);
  }
  writer->Render();
  out << "---\n";
}

}  // namespace orx::plugin::lint
