// The hidden "completion" command: one subcommand per shell, each printing its script.
#include <ostream>

#include "platform/cli/command.h"
#include "platform/cli/completion.h"

namespace orx::cli {
namespace {

// `name` serves twice, as the subcommand's word and as the key handed to CompletionScript, so it
// must be one that function knows; for any other the command prints nothing.
struct Shell {
  const char* name;
  const char* load;  // how to load the script, with %s for the program name
};

// FillName fills these texts, not printf, so a text may hold as many %s as it needs: three for
// bash, one for powershell.
constexpr Shell kShells[] = {
    {"bash",
     "To load completions in the current shell session:\n\n"
     "\tsource <(%s completion bash)\n\n"
     "To load them in every new session, save the script where your bash-completion setup\n"
     "looks for completions, for example:\n\n"
     "\t%s completion bash > ~/.local/share/bash-completion/completions/%s\n"},
    {"zsh",
     "To load completions in the current shell session:\n\n"
     "\tsource <(%s completion zsh)\n\n"
     "To load them in every new session, save the script as _%s in a directory of your fpath,\n"
     "with the completion system enabled (autoload -U compinit; compinit).\n"},
    {"fish",
     "To load completions in the current shell session:\n\n"
     "\t%s completion fish | source\n\n"
     "To load them in every new session:\n\n"
     "\t%s completion fish > ~/.config/fish/completions/%s.fish\n"},
    {"powershell",
     "To load completions in the current shell session:\n\n"
     "\t%s completion powershell | Out-String | Invoke-Expression\n\n"
     "To load them in every new session, add the output of the command above to your\n"
     "PowerShell profile.\n"},
};

// A non-empty annotation wins over the root's own name: root "vm" annotated "kubectl-vm" gives
// "kubectl-vm". An empty one counts as absent.
std::string ProgramName(Command& root) {
  auto named = root.annotations.find(kProgramNameAnnotation);
  return named != root.annotations.end() && !named->second.empty() ? named->second : root.Name();
}

std::string FillName(std::string text, const std::string& name) {
  // The search resumes behind the inserted name, so a name that itself holds %s is not filled
  // again and the loop ends.
  for (auto at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + name.size())) {
    text.replace(at, 2, name);
  }
  return text;
}

CommandPtr NewShellCommand(const Shell& shell, const std::string& program) {
  auto cmd = Command::New(shell.name);
  cmd->short_help = std::string("Generate the autocompletion script for ") + shell.name;
  cmd->long_help = "Generate the autocompletion script for " + program + " in " + shell.name + ".\n\n" +
                   FillName(shell.load, program) + "\nStart a new shell for the setup to take effect.";
  cmd->args = NoArgs;
  cmd->disable_flags_in_use_line = true;
  // No variable is bound to the flag; `run` reads it back by name.
  cmd->Flags().BoolVar(nullptr, "no-descriptions", "", false, "disable completion descriptions");
  // `run` outlives this call, so it captures its own copy of the name.
  const std::string name = shell.name;
  cmd->run = [name](Command& c, const Args&) -> errors::Status {
    auto no_descriptions = c.Flags().GetBool("no-descriptions");
    // The program name is looked up afresh here, while the help text keeps the one from building
    // time. Descriptions go off only if the flag could be read and is true.
    c.OutOrStdout() << CompletionScript(name, ProgramName(*c.Root()), !(no_descriptions && *no_descriptions));
    return {};
  };
  return cmd;
}

}  // namespace

// Execute calls this on the root at each run. A tree without children gets no completion command,
// and an existing child of that name is kept, so a program's own command wins and a second Execute
// adds no duplicate.
void Command::InitDefaultCompletionCmd() {
  if (children_.empty()) return;
  for (const auto& child : children_) {
    if (child->Name() == "completion") return;
  }
  const std::string program = ProgramName(*Root());
  auto completion = Command::New("completion");
  completion->short_help = "Generate the autocompletion script for the specified shell";
  completion->long_help = "Generate the autocompletion script for " + program +
                          " for the specified shell.\n"
                          "The help of each shell's command says how to load its script.";
  // Hidden keeps the command out of the candidates, yet the shells below it still complete.
  completion->hidden = true;
  for (const auto& shell : kShells) completion->AddCommand(NewShellCommand(shell, program));
  AddCommand(completion);
}

}  // namespace orx::cli
