/*
 * Builds the usage and help text of a plugin command as the user sees it inside the host tool.
 * printHelp puts the page together: the usage section first, then the sections the command has
 * content for, then the footer. The names shown depend on the invocation context: with a mapped
 * source path, the words the user typed replace the command's own path, otherwise the tree's names
 * are used. In a mapped context useLineEx and commandPathEx leave out the host tool's name, so
 * their callers put it in front.
 */
#include "runtime/plugin/help.h"

#include "platform/text/words.h"
#include "runtime/component/style.h"
#include "runtime/plugin/command_path.h"

namespace orx::plugin {
namespace {

// A context can exist with an empty path, when group or command is set without a mapping; the
// tree's own names are used then.
bool HasMappedSource(const std::optional<InvocationContext>& context) {
  return context && !context->MappedSourceCommandPath().empty();
}

// The flag listing keeps its final newline; only trailing blanks go.
std::string TrimTrailingBlanks(std::string_view s) { return text::TrimTrailing(s, " "); }

// The leading newline is the blank line between sections, so a section that is left out leaves no
// gap.
std::string Heading(const char* title) { return "\n" + component::Bold(title) + "\n"; }

// One line per child that the filter keeps: its label padded to the siblings' width, then its
// short help.
std::string ChildList(cli::Command& command, bool (cli::Command::*keep)() const,
                      std::string (cli::Command::*label)() const, int (cli::Command::*padding)() const) {
  // The member pointers let one loop serve subcommands, labelled by name, and help topics,
  // labelled by full path. With a padding of 11, "list" fills 11 columns and one more blank parts
  // it from its help.
  std::string out;
  for (const auto& child : command.Commands()) {
    if (!((*child).*keep)()) continue;
    out += "  " + text::PadRight(((*child).*label)(), ((*child).*padding)()) + " " + child->short_help + "\n";
  }
  return out;
}

}  // namespace

const std::map<std::string, cli::TemplateFunc> TemplateFuncs = {
    {"printHelp", std::function<std::string(cli::Command&)>(printHelp)},
    {"rpad", std::function<std::string(const std::string&, int)>(
                 [](const std::string& s, int width) { return text::PadRight(s, width); })},
    {"bold", std::function<std::string(const std::string&)>([](const std::string& s) { return component::Bold(s); })},
    {"underline",
     std::function<std::string(const std::string&)>([](const std::string& s) { return component::Underline(s); })},
    {"trimTrailingWhitespaces",
     std::function<std::string(const std::string&)>([](const std::string& s) { return component::TrimRightSpace(s); })},
    {"beginsWith",
     std::function<bool(const std::string&, const std::string&)>(
         [](const std::string& s, const std::string& prefix) { return component::BeginsWith(s, prefix); })},
};

// The lookup has three outcomes: no value when the command is not at or below the mapped one,
// which leaves the bare invocation; an empty list for the mapped command itself; otherwise the
// words below it.
std::string useLineEx(cli::Command& command, const std::optional<InvocationContext>& context) {
  if (!HasMappedSource(context)) return command.UseLine();
  auto words = hierarchyFromMappedCommandPath(context->MappedSourceCommandPath(), command);
  if (!words) return context->CLIInvocationString();
  if (words->empty()) {
    // The mapped command itself: the invoked word stands for its name.
    const std::string& use = command.use;
    // Everything from the first blank on is kept: "web-console NAME" invoked as "console" gives
    // "console NAME".
    std::size_t blank = use.find(' ');
    return context->CLIInvocationString() + (blank == std::string::npos ? "" : use.substr(blank));
  }
  // Below the mapped command: show this command's argument words too.
  if (component::BeginsWith(command.use, words->back())) words->back() = command.use;
  // For "list ARGS" below "image", invoked as "ops images", the words are now just "list ARGS",
  // giving "ops images list ARGS".
  return context->CLIInvocationString() + " " + text::Join(*words, " ");
}

std::string commandPathEx(cli::Command& command, const std::optional<InvocationContext>& context) {
  if (HasMappedSource(context)) return context->CLIInvocationString();
  return command.CommandPath();
}

// The first name is the display name annotation if there is one, else the invoked word, but that
// only for the mapped command itself; a command below it keeps its own name.
std::string aliasesWithMappedName(cli::Command& command) {
  std::string first = command.Name();
  if (auto it = command.annotations.find(cli::kCommandDisplayNameAnnotation); it != command.annotations.end()) {
    first = it->second;
  } else if (auto context = GetInvocationContext(); HasMappedSource(context)) {
    auto words = hierarchyFromMappedCommandPath(context->MappedSourceCommandPath(), command);
    if (words && words->empty()) first = context->InvokedCommandName();
  }
  std::vector<std::string> names{first};
  names.insert(names.end(), command.aliases.begin(), command.aliases.end());
  return text::Join(names, ", ");
}

std::string formatUsageHelpSection(cli::Command& command) {
  const auto context = GetInvocationContext();
  std::string out = component::Bold("Usage:") + "\n";
  if (command.Runnable()) {
    // The indent sits inside the first piece because buildInvocationString puts single blanks
    // between pieces and drops blank ones; an empty use line leaves just "  orx".
    out += buildInvocationString({"  " + HostToolName(command), useLineEx(command, context)}) + "\n";
  }
  if (command.HasAvailableSubCommands()) {
    if (command.Runnable()) out += "\n";
    out += buildInvocationString({"  " + HostToolName(command), commandPathEx(command, context), "[command]"}) + "\n";
  }
  return out;
}

namespace {

// The line that points to the command listing the global options, on every other page.
std::string GlobalOptionsLine(cli::Command& command) {
  const cli::Command* owner = command.GlobalOptionsOwner();
  if (owner == nullptr) return "";
  // at() throws when the annotation is missing, so GlobalOptionsOwner must hand out only commands
  // that carry it.
  const std::string options = owner->annotations.at(cli::kGlobalOptionsCommandAnnotation);
  if (command.Parent() == owner && command.Name() == options) return "";
  return buildInvocationString({"Use \"" + HostToolName(command), owner->CommandPath(), options}) +
         "\" for a list of global command-line options (applies to all commands).\n";
}

}  // namespace

std::string formatHelpFooter(cli::Command& command) {
  const std::string options_line = GlobalOptionsLine(command);
  if (!command.HasAvailableSubCommands()) return options_line.empty() ? "" : "\n" + options_line;
  const std::string path = commandPathEx(command, GetInvocationContext());
  std::string line;
  // In a tree rooted at orx the command's path already starts with the tool's name, and adding it
  // again would give "orx orx vm".
  if (component::BeginsWith(command.CommandPath(), "orx ")) {
    line = "Use \"" + path;
  } else {
    line = buildInvocationString({"Use \"" + HostToolName(command), path});
  }
  return "\n" + line + " [command] --help\" for more information about a command.\n" + options_line;
}

std::string printHelp(cli::Command& command) {
  std::string out = formatUsageHelpSection(command);
  if (!command.aliases.empty()) {
    out += Heading("Aliases:") + "  " + aliasesWithMappedName(command) + "\n";
  }
  if (!command.example.empty()) out += Heading("Examples:") + "  " + command.example + "\n";
  if (command.HasAvailableSubCommands()) {
    out += Heading("Available Commands:") +
           ChildList(command, &cli::Command::IsAvailableCommand, &cli::Command::Name, &cli::Command::NamePadding);
  }
  // Global options (kubectl's shape) are listed by their own command, not on every page.
  const bool global_options_apart = command.GlobalOptionsOwner() != nullptr;
  if (const cli::FlagSet own = command.OwnFlags(); own.HasAvailableFlags()) {
    out += Heading("Flags:") + TrimTrailingBlanks(own.FlagUsages());
  }
  if (!global_options_apart && command.HasAvailableInheritedFlags()) {
    out += Heading("Global Flags:") + TrimTrailingBlanks(command.InheritedFlags().FlagUsages());
  }
  if (command.HasHelpSubCommands()) {
    out +=
        Heading("Additional help topics:") + ChildList(command, &cli::Command::IsAdditionalHelpTopicCommand,
                                                       &cli::Command::CommandPath, &cli::Command::CommandPathPadding);
  }
  return out + formatHelpFooter(command);
}

}  // namespace orx::plugin
