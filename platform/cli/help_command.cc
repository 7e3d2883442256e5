// The default "help [command]" command.
#include <ostream>

#include "platform/cli/command.h"

namespace orx::cli {
namespace {

errors::Status RunHelp(Command& help, const Args& args) {
  auto found = help.Root()->Find(args);
  if (!found) return errors::Fail(found.error());
  Command* target = found->first;
  target->InitDefaultHelpFlag();  // so that the help lists its own flag
  target->OutOrStdout() << target->HelpString();
  return {};
}

// Completes the names of the commands below the path typed so far.
std::vector<std::string> CompleteTopics(Command& help, const Args& args, const std::string& partial) {
  std::vector<std::string> out;
  auto found = help.Root()->Find(args);
  if (!found || !found->second.empty()) return out;
  for (const auto& child : found->first->Commands()) {
    if (child->IsAvailableCommand() && child->Name().starts_with(partial)) {
      out.push_back(child->Name() + "\t" + child->short_help);
    }
  }
  return out;
}

}  // namespace

void Command::InitDefaultHelpCmd() {
  if (children_.empty()) return;
  if (!help_command_) {
    auto help = Command::New("help [command]");
    help->short_help = "Help about any command";
    help->long_help = "Shows the help text of any command.\nType \"" + CommandPath() +
                      " help [path to command]\" for the details of a command.";
    help->run = RunHelp;
    help->valid_args_function = CompleteTopics;
    help_command_ = std::move(help);
  }
  RemoveCommand(help_command_.get());
  AddCommand(help_command_);
}

}  // namespace orx::cli
