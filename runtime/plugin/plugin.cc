/*
 * Builds a plugin's root command from its descriptor and runs it. NewPlugin fills in defaults,
 * validates, and assembles the root with the built-in commands and the log level flag; the
 * plugin's own commands are added afterwards. Execute first passes target annotations down the
 * finished tree, then runs the command and checks that standard output was written.
 */
#include "runtime/plugin/plugin.h"

#include "platform/cli/standard_output.h"
#include "platform/cli/template.h"
#include "runtime/log/terminal.h"
#include "runtime/plugin/builtin_commands.h"
#include "runtime/plugin/help.h"
#include "runtime/plugin/validate.h"

namespace orx::plugin {

std::int32_t Loglevel = 0;

// An entry with an empty source path stands for the root itself, so its destination replaces the
// plugin's name. The last such entry wins; without one the descriptor's name is kept.
std::string getPluginInvokedAs(const PluginDescriptor& descriptor) {
  std::string name = descriptor.Name;
  for (const auto& entry : descriptor.CommandMap) {
    if (entry.SourceCommandPath.empty()) name = entry.DestinationCommandPath;
  }
  return name;
}

cli::CommandPtr newRootCmd(PluginDescriptor& descriptor) {
  auto root = cli::Command::New(descriptor.Name);
  root->short_help = descriptor.Description;
  root->aliases = descriptor.Aliases;
  root->annotations = {{cli::kCommandDisplayNameAnnotation, getPluginInvokedAs(descriptor)}};
  root->disable_auto_gen_tag = true;
  cli::AddTemplateFuncs(TemplateFuncs);
  root->SetUsageTemplate(kUsageTemplate);
  root->AddCommand(newDescribeCmd(descriptor.Description));
  root->AddCommand(newVersionCmd(descriptor.Version));
  root->AddCommand(newInfoCmd(&descriptor));
  return root;
}

errors::Result<Plugin> NewPlugin(PluginDescriptor& descriptor) {
  // Defaults come before validation, so the descriptor is judged as completed, and the caller's
  // own object is changed.
  ApplyDefaultConfig(descriptor);
  if (auto valid = ValidatePlugin(descriptor); !valid) {
    return errors::Fail(errors::Wrap("invalid PluginDescriptor specified", valid.error()));
  }
  Plugin plugin{newRootCmd(descriptor)};
  plugin.Cmd->AddCommand(lintCmd());
  plugin.Cmd->AddCommand(newGenDocsCmd(&descriptor));
  plugin.Cmd->AddCommand(newPostInstallCmd(&descriptor));
  // A persistent flag, so subcommands accept it too; the parsed value lands in the global
  // Loglevel.
  auto& verbose = plugin.Cmd->PersistentFlags().Int32Var(&Loglevel, "verbose", "", 0,
                                                         "Sets the log level between 0 to 9 for this command "
                                                         "invocation.");
  verbose.complete_value = [](const std::string&) {
    return std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  };
  return plugin;
}

void Plugin::AddCommands(const std::vector<cli::CommandPtr>& commands) {
  for (const auto& command : commands) Cmd->AddCommand(command);
}

errors::Status Plugin::Execute(const cli::Args& args) {
  // Done here rather than in NewPlugin because commands may be added up to this point.
  propagateTargetAnnotation(*Cmd);
  auto status = Cmd->Execute(args);
  // Help, the built-in commands and completion write their results straight to standard
  // output; one that did not arrive is a failure whatever the command returned.
  if (int err = cli::StandardOutputError()) log::FailStdout(err);
  return status;
}

// Handles a command before its children, so a value set at the root reaches every depth in one
// pass. A command with its own annotation keeps it and passes that one on to its subtree.
void propagateTargetAnnotation(cli::Command& command) {
  if (cli::Command* parent = command.Parent()) {
    auto inherited = parent->annotations.find(kTargetAnnotation);
    if (inherited != parent->annotations.end() && !command.annotations.contains(kTargetAnnotation)) {
      command.annotations[kTargetAnnotation] = inherited->second;
    }
  }
  for (const auto& child : command.Commands()) propagateTargetAnnotation(*child);
}

}  // namespace orx::plugin
