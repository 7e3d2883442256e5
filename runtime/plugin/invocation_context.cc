#include "runtime/plugin/invocation_context.h"

#include <cstdlib>

#include "platform/text/unicode.h"
#include "platform/text/words.h"
#include "runtime/plugin/command_path.h"

namespace orx::plugin {
namespace {

std::string Getenv(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string& StandaloneHostTool() {
  static std::string name;
  return name;
}

}  // namespace

void SetStandaloneHostTool(std::string name) { StandaloneHostTool() = std::move(name); }

std::string HostToolName() {
  if (StandaloneHostTool().empty() || GetInvocationContext()) return "orx";
  return StandaloneHostTool();
}

std::string buildInvocationString(const std::vector<std::string>& pieces) {
  std::string out;
  bool first = true;
  for (const auto& piece : pieces) {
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
  if (!words || words->empty()) return CLIInvocationString();
  return buildInvocationString({invokedGroup, invokedCommand, text::Join(*words, " ")});
}

std::optional<InvocationContext> GetInvocationContext() {
  std::string group = Getenv(kInvokedGroupEnv);
  std::string command = Getenv(kInvokedCommandEnv);
  if (group.empty() && command.empty()) return std::nullopt;
  return InvocationContext(std::move(group), std::move(command), Getenv(kCommandMappedFromEnv));
}

}  // namespace orx::plugin
