// Usage text of every plugin command: bold headings, usage lines led by the host tool's name,
// and the command shown the way the user invoked it inside the host tool.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/cli/command.h"
#include "platform/cli/template.h"
#include "runtime/plugin/invocation_context.h"

namespace orx::plugin {

// The functions the usage template may call; newRootCmd registers them for the process.
extern const std::map<std::string, cli::TemplateFunc> TemplateFuncs;

// The root's usage template: every command renders its usage through printHelp.
inline constexpr const char* kUsageTemplate = "{{ printHelp . }}";

std::string printHelp(cli::Command& command);
std::string formatUsageHelpSection(cli::Command& command);
std::string formatHelpFooter(cli::Command& command);
std::string useLineEx(cli::Command& command, const std::optional<InvocationContext>& context);
std::string commandPathEx(cli::Command& command, const std::optional<InvocationContext>& context);
std::string aliasesWithMappedName(cli::Command& command);

}  // namespace orx::plugin
