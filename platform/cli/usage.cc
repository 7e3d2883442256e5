// Usage and help texts.
#include <ostream>

#include "platform/cli/command.h"
#include "platform/cli/template.h"
#include "platform/text/quote.h"
#include "platform/text/unicode.h"
#include "platform/text/words.h"

namespace orx::cli {
namespace {

// Unlike the help page's flag listing, this layout puts its own line breaks between sections,
// so the listing loses its final newline too.
std::string TrimTrailingBlanksAndNewlines(std::string_view s) { return text::TrimTrailing(s, " \n"); }

// The layout used when no usage template is set anywhere above the command.
std::string DefaultUsage(Command& cmd) {
  // Each section opens with its own line breaks and leaves its last line unfinished, so a section
  // left out leaves no gap. The return adds the single final newline.
  std::string out = "Usage:";
  // A command that runs and also has subcommands gets both usage lines.
  if (cmd.Runnable()) out += "\n  " + cmd.UseLine();
  if (cmd.HasAvailableSubCommands()) out += "\n  " + cmd.CommandPath() + " [command]";
  if (!cmd.aliases.empty()) {
    out += "\n\nAliases:\n  " + cmd.Name();
    for (const auto& a : cmd.aliases) out += ", " + a;
  }
  if (!cmd.example.empty()) out += "\n\nExamples:\n" + cmd.example;
  if (cmd.HasAvailableSubCommands()) {
    out += "\n\nAvailable Commands:";
    for (const auto& c : cmd.Commands()) {
      // The padding lines the descriptions up in one column.
      if (c->IsAvailableCommand()) out += "\n  " + text::PadRight(c->Name(), c->NamePadding()) + " " + c->short_help;
    }
  }
  if (cmd.HasAvailableLocalFlags())
    out += "\n\nFlags:\n" + TrimTrailingBlanksAndNewlines(cmd.LocalFlags().FlagUsages());
  if (cmd.HasAvailableInheritedFlags()) {
    out += "\n\nGlobal Flags:\n" + TrimTrailingBlanksAndNewlines(cmd.InheritedFlags().FlagUsages());
  }
  if (cmd.HasHelpSubCommands()) {
    out += "\n\nAdditional help topics:";
    for (const auto& c : cmd.Commands()) {
      if (c->IsAdditionalHelpTopicCommand()) {
        out += "\n  " + text::PadRight(c->CommandPath(), c->CommandPathPadding()) + " " + c->short_help;
      }
    }
  }
  if (cmd.HasAvailableSubCommands()) {
    out += "\n\nUse \"" + cmd.CommandPath() + " [command] --help\" for more information about a command.";
  }
  return out + "\n";
}

}  // namespace

// An empty template counts as none, so RenderUsage goes on to the parent.
void Command::SetUsageTemplate(std::string tmpl) { usage_template_ = std::move(tmpl); }

errors::Result<std::string> Command::RenderUsage() {
  for (Command* c = this; c != nullptr; c = c->Parent()) {
    // The nearest template on the way to the root wins, but it is evaluated for the command asked
    // about, not for the ancestor that owns it.
    if (!c->usage_template_.empty()) return EvalTemplate(c->usage_template_, *this);
  }
  return DefaultUsage(*this);
}

// A template that fails is reported on the error stream and yields empty text, so HelpString still
// returns the description.
std::string Command::UsageString() {
  auto usage = RenderUsage();
  if (usage) return *usage;
  ErrOrStderr() << "Error: " << text::PrintableLines(usage.error().message()) << "\n";
  return "";
}

std::string Command::HelpString() {
  std::string out = text::TrimRightSpace(long_help.empty() ? short_help : long_help);
  if (!out.empty()) out += "\n\n";
  // A command that neither runs nor has children is a pure help topic and shows its text alone.
  // Otherwise usage follows after one blank line, as in "VM Plugin\n\nUsage:".
  if (Runnable() || !children_.empty()) out += UsageString();
  return out;
}

}  // namespace orx::cli
