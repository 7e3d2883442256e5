/*
 * Reads from the environment how the host tool invoked the plugin and turns that into the tool
 * name and command words shown to the user. Both rest on GetInvocationContext, which yields
 * nothing when group and command are both empty.
 */
#include "runtime/plugin/invocation_context.h"

#include "platform/cli/command.h"
#include "platform/text/unicode.h"
#include "platform/text/words.h"
#include "runtime/plugin/command_path.h"

namespace orx::plugin {
namespace {

constexpr const char* kOrx = "orx";

}  // namespace

std::string HostToolName(const boundary::Process& process) {
  if (GetInvocationContext(process.env)) return kOrx;
  return process.host_tool;
}

std::string HostToolName(const cli::Command& command) {
  const cli::Command* root = &command;
  while (root->Parent() != nullptr) root = root->Parent();
  auto it = root->annotations.find(kHostToolAnnotation);
  // A context means the call came through orx, so it wins over the tool named by the root's
  // annotation.
  if (it == root->annotations.end() || GetInvocationContext()) return kOrx;
  return it->second;
}

std::string HostToolName() { return HostToolName(boundary::Process::Real()); }

std::string buildInvocationString(const std::vector<std::string>& pieces) {
  std::string out;
  bool first = true;
  for (const auto& piece : pieces) {
    // Blank pieces vanish with their separator: an empty group and "console" give "console",
    // without a leading blank.
    if (text::IsAllSpace(piece)) continue;
    if (!first) out += ' ';
    out += piece;
    first = false;
  }
  return out;
}

std::string InvocationContext::CLIInvocationString() const {
  return buildInvocationString({invokedGroup, invokedCommand});
}

std::string InvocationContext::CLIInvocationStringForCommand(cli::Command& command) const {
  auto words = hierarchyFromMappedCommandPath(sourceCommandPath, command);
  // The mapped command itself and a command outside it both get the bare invocation.
  if (!words || words->empty()) return CLIInvocationString();
  return buildInvocationString({invokedGroup, invokedCommand, text::Join(*words, " ")});
}

std::optional<InvocationContext> GetInvocationContext(const boundary::Environment& env) {
  std::string group = env.Get(kInvokedGroupEnv);
  std::string command = env.Get(kInvokedCommandEnv);
  // One of the two is enough: a command can be invoked without a group.
  if (group.empty() && command.empty()) return std::nullopt;
  return InvocationContext(std::move(group), std::move(command), env.Get(kCommandMappedFromEnv));
}

std::optional<InvocationContext> GetInvocationContext() {
  return GetInvocationContext(boundary::Process::RealEnvironment());
}

}  // namespace orx::plugin
