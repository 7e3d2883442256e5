/*
 * Recasts an already built command tree as a kubectl plugin: it replaces the root's help texts,
 * version and annotations, adds flags whose values land in the RunContext, and then adjusts
 * individual subcommands. The loop over the subcommands runs after ListGlobalOptionsApart, so that
 * it also sees a command which that call may have put into the tree.
 */
#include "cmd/plugin/vm/kubectl_shape.h"

#include "cmd/plugin/vm/connection_flags.h"
#include "platform/cli/completion.h"

namespace orx::vm {

void ShapeForKubectl(plugin::Plugin& plugin, const plugin::PluginDescriptor& descriptor, RunContext& ctx) {
  cli::Command& root = *plugin.Cmd;
  // The descriptor's description speaks to users of the host tool.
  root.short_help = "Open the web console of a virtual machine.";
  root.long_help =
      "kubectl vm web-console NAME hands you a one-time URL that opens the web console of the virtual machine NAME "
      "in your web browser. It reaches the cluster as kubectl does: through the kubeconfig, its current context and "
      "the global options that kubectl vm options lists.";
  root.version = descriptor.Version;
  root.annotations[cli::kProgramNameAnnotation] = ctx.program_name;
  // kubectl offers -h and --help itself when it completes a plugin's flags.
  if (ctx.program_name == "kubectl_complete-vm") root.annotations[cli::kHostCompletesHelpAnnotation] = "true";

  AddConnectionFlags(root.PersistentFlags(), ctx);
  // Long name and shorthand are both "v", so -v 6 and --v 6 store the same 6 in kubectl_verbosity.
  auto& v = root.PersistentFlags().Int32Var(&ctx.kubectl_verbosity, "v", "v", 0,
                                            "Number for the log level verbosity, as --verbose: 5 shows details, 6 "
                                            "each request with its time");
  // The typed prefix is ignored and the same ten digits are returned; the list serves completion
  // and does not limit the flag's value.
  v.complete_value = [](const std::string&) {
    return std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  };

  plugin::ListGlobalOptionsApart(plugin);
  for (const auto& child : root.Commands()) {
    // Subcommands are matched by name, so renaming one would silently lose its treatment here.
    if (child->Name() == plugin::kGlobalOptionsCommand) child->annotations[cli::kNoPageAnnotation] = "true";
    if (child->Name() == "version") {
      child->hidden = false;
      child->short_help = "Print the version of kubectl vm";
      child->annotations[cli::kNoPageAnnotation] = "true";
    }
  }
}

}  // namespace orx::vm
