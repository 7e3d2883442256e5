// A small command framework: a tree of commands with flags, help, usage templates, completion,
// documentation and execution. Commands are held by shared_ptr; a child knows its parent.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/cli/flags.h"
#include "platform/errors/error.h"

namespace orx::cli {

class Command;
using CommandPtr = std::shared_ptr<Command>;
using Args = std::vector<std::string>;

using RunFunc = std::function<errors::Status(Command& cmd, const Args& args)>;
using ArgsRule = std::function<errors::Status(Command& cmd, const Args& args)>;
// Completion of positional arguments: the candidates for `to_complete` (each "value" or
// "value\tdescription"); a function that cannot answer returns nothing and prints nothing.
using CompletionFunc =
    std::function<std::vector<std::string>(Command& cmd, const Args& args, const std::string& to_complete)>;

// Rejects fewer than n positional arguments: "requires at least %d arg(s), only received %d".
ArgsRule MinimumNArgs(int n);
// Rejects any positional argument as an unknown command: `unknown command "x" for "vm bash"`.
errors::Status NoArgs(Command& cmd, const Args& args);

// The annotation key that gives the root a display name: the root's command path becomes the
// value, and its usage line shows the value in place of its name.
inline constexpr const char* kCommandDisplayNameAnnotation = "cli.orx.dev/display-name";
// The annotation key that names, on the root, the program the completion scripts are for, when
// the program runs under another name than the root's.
inline constexpr const char* kProgramNameAnnotation = "cli.orx.dev/program-name";
// The annotation key that, on a command (the root), names the child that lists the command's
// persistent flags as global options, as kubectl's "options" does: the help and manual pages of
// the other commands then leave those flags out.
inline constexpr const char* kGlobalOptionsCommandAnnotation = "cli.orx.dev/global-options-command";
// The annotation key that keeps a command out of the generated documentation (Markdown and
// manual pages), though help lists it.
inline constexpr const char* kNoPageAnnotation = "cli.orx.dev/no-page";
// The annotation key that says, on the root, that the program asking for completions offers the
// help flag itself (kubectl does for its plugins), so that the answer leaves it out.
inline constexpr const char* kHostCompletesHelpAnnotation = "cli.orx.dev/host-completes-help";

class Command : public std::enable_shared_from_this<Command> {
 public:
  static CommandPtr New(std::string use);

  // Plain properties; set them freely before execution.
  std::string use;  // usage string; the name is its first word
  std::string short_help;
  std::string long_help;
  std::string example;
  std::vector<std::string> aliases;
  std::map<std::string, std::string> annotations;
  bool hidden = false;
  std::string deprecated;  // non-empty: deprecated, with this message
  bool silence_usage = false;
  bool silence_errors = false;
  bool disable_auto_gen_tag = false;
  bool disable_flags_in_use_line = false;  // UseLine never appends " [flags]"
  std::string version;                     // non-empty (on the root): --version prints it
  ArgsRule args;                           // empty: any arguments
  RunFunc persistent_pre_run;              // the nearest ancestor's (or own) runs before Run
  RunFunc run;                             // empty: not runnable
  CompletionFunc valid_args_function;

  // Tree.
  std::string Name() const;
  // The parent is held weakly: a command outliving its parent (a shared command object added to
  // several trees in turn) sees no parent rather than a dangling one.
  Command* Parent() const { return parent_.lock().get(); }
  Command* Root();
  void AddCommand(CommandPtr child);   // sets the child's parent
  void RemoveCommand(Command* child);  // clears the child's parent
  // Children in byte order of their names.
  std::vector<CommandPtr> Commands() const;
  bool HasParent() const { return !parent_.expired(); }
  bool HasAlias(const std::string& name) const;

  // Derived forms.
  std::string CommandPath() const;  // the root's display name or name, then names below it
  std::string UseLine() const;      // parent's path + use (+ " [flags]" when it has flags)
  bool Runnable() const { return static_cast<bool>(run); }
  bool IsAvailableCommand() const;
  bool IsAdditionalHelpTopicCommand() const;
  bool HasAvailableSubCommands() const;
  bool HasHelpSubCommands() const;
  // Longest name among the parent's children (hidden, help and completion included), >= 11.
  int NamePadding() const;
  int CommandPathPadding() const;

  // Flags. Local flags are Flags() plus PersistentFlags(); inherited flags are the ancestors'
  // persistent flags this command does not define.
  FlagSet& Flags();
  FlagSet& PersistentFlags();
  FlagSet LocalFlags() const;
  FlagSet InheritedFlags() const;
  bool HasAvailableLocalFlags() const;
  bool HasAvailableInheritedFlags() const;
  bool HasAvailableFlags() const;
  // The nearest command, this one or an ancestor, whose persistent flags are global options
  // (kGlobalOptionsCommandAnnotation), or null.
  const Command* GlobalOptionsOwner() const;
  // The owner's persistent flags; none without an owner.
  FlagSet GlobalFlags() const;
  // The local flags without the global options: all of them when there are none.
  FlagSet OwnFlags() const;
  // Adds -h/--help unless defined, and --version to a command that has a version.
  void InitDefaultHelpFlag();
  void InitDefaultHelpCmd();  // adds "help [command]" to a command with children
  // Adds the hidden "completion" command (bash, zsh, fish, powershell) to a command with children
  // unless it has a child of that name.
  void InitDefaultCompletionCmd();
  Command* HelpCommand() const;
  void SetHelpCommand(CommandPtr help);
  // Merges this command's persistent flags and its ancestors' into Flags(), as parsing does.
  void MergePersistentFlags();

  // Output streams: standard output (StandardOutput(), which keeps its first write error) and
  // standard error unless replaced.
  void SetOut(std::ostream* out);
  void SetErr(std::ostream* err);
  std::ostream& OutOrStdout() const;
  std::ostream& ErrOrStderr() const;
  std::ostream& OutOrStderr() const;
  // The command's print operation: to its configured output, standard error by default.
  void Print(const std::string& text) const;

  // Usage and help rendering. The template is inherited from the nearest ancestor that has one;
  // it is evaluated with the registered template functions (see template.h).
  void SetUsageTemplate(std::string tmpl);
  // On a template error the error is written on the error stream and the text is empty.
  std::string UsageString();
  errors::Result<std::string> RenderUsage();
  std::string HelpString();  // long (or short) help, trimmed, a blank line, then usage

  // Finds the command for the given words by name or alias, and the words left over; an unknown
  // first word under a command with children is an error (`unknown command "x" for "vm"` plus
  // suggestions).
  errors::Result<std::pair<Command*, Args>> Find(const Args& words);
  // Available children whose name is within two edits of `typed` (ignoring case) or begins with it.
  std::vector<std::string> SuggestionsFor(const std::string& typed) const;

  // Executes the tree from this root with the given arguments (without the program name):
  // parse, argument rule, persistent pre-run, run; on failure prints "Error: " + message on
  // standard error and, unless silenced, the usage text. Returns the error.
  errors::Status Execute(const Args& argv);

  // A field-by-field copy: flag sets and hooks shared, children list copied as pointers.
  CommandPtr ShallowCopy() const;

 private:
  explicit Command(std::string use_string) : use(std::move(use_string)) {}

  static errors::Status ExecuteFound(Command& cmd, const Args& words);
  static void ReportFailure(Command& cmd, const errors::Error& error);

  std::weak_ptr<Command> parent_;
  std::vector<CommandPtr> children_;
  std::shared_ptr<FlagSet> flags_ = std::make_shared<FlagSet>();
  std::shared_ptr<FlagSet> persistent_flags_ = std::make_shared<FlagSet>();
  std::string usage_template_;
  CommandPtr help_command_;
  std::ostream* out_ = nullptr;
  std::ostream* err_ = nullptr;
};

}  // namespace orx::cli
