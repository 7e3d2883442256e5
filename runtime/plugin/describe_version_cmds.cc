#include <ostream>

#include "runtime/plugin/builtin_commands.h"

namespace orx::plugin {
namespace {

// A hidden command that prints one fixed line for the host tool.
cli::CommandPtr NewPrintLineCmd(const char* use, const char* short_help, std::string line) {
  auto cmd = cli::Command::New(use);
  cmd->short_help = short_help;
  cmd->hidden = true;
  cmd->run = [line = std::move(line)](cli::Command& c, const cli::Args&) -> errors::Status {
    c.OutOrStdout() << line << '\n';
    return {};
  };
  return cmd;
}

}  // namespace

cli::CommandPtr newDescribeCmd(const std::string& description) {
  return NewPrintLineCmd("describe", "Describes the plugin", description);
}

cli::CommandPtr newVersionCmd(const std::string& version) {
  return NewPrintLineCmd("version", "Version the plugin", version);
}

}  // namespace orx::plugin
