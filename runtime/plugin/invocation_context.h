// How the host tool invoked the plugin: the group and command word the user typed and, for a
// command shown elsewhere in the host tool's tree, which plugin command it stands for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/boundary/process.h"

namespace orx::cli {
class Command;
}

namespace orx::plugin {

inline constexpr const char* kInvokedGroupEnv = "ORX_CLI_INVOKED_GROUP";
inline constexpr const char* kInvokedCommandEnv = "ORX_CLI_INVOKED_COMMAND";
inline constexpr const char* kCommandMappedFromEnv = "ORX_CLI_COMMAND_MAPPED_FROM";

class InvocationContext {
 public:
  InvocationContext(std::string group, std::string command, std::string source_path)
      : invokedGroup(std::move(group)), invokedCommand(std::move(command)), sourceCommandPath(std::move(source_path)) {}

  const std::string& InvokedGroupPath() const { return invokedGroup; }
  const std::string& InvokedCommandName() const { return invokedCommand; }
  const std::string& MappedSourceCommandPath() const { return sourceCommandPath; }

  // Group and command word as the user typed them.
  std::string CLIInvocationString() const;
  // The invocation followed by the path from the mapped command down to `command`; the plain
  // invocation when `command` does not lie at or below the mapped command.
  std::string CLIInvocationStringForCommand(cli::Command& command) const;

 private:
  std::string invokedGroup;
  std::string invokedCommand;
  std::string sourceCommandPath;
};

// Read from `env` at every call; none when both group and command are empty.
std::optional<InvocationContext> GetInvocationContext(const boundary::Environment& env);
// The same, read from the running process.
std::optional<InvocationContext> GetInvocationContext();

// The command that help, usage and hints put before the plugin's name: "orx", unless the program
// was started as another tool's plugin (process.host_tool is then kubectl) and the invocation
// variables are unset.
std::string HostToolName(const boundary::Process& process);
// The same for the tree of `command`: the name its root carries under kHostToolAnnotation.
std::string HostToolName(const cli::Command& command);
// The same for the running process, which was started by orx.
std::string HostToolName();

// The root annotation that carries the host tool's name when it is not "orx".
inline constexpr const char* kHostToolAnnotation = "plugin.orx.dev/host-tool";

// Joins the pieces that are not blank with one blank, each piece kept as it is.
std::string buildInvocationString(const std::vector<std::string>& pieces);

}  // namespace orx::plugin
