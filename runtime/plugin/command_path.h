// Finding commands by paths of words, shared by help rendering, info and the documentation tree.
#pragma once

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/cli/command.h"
#include "platform/errors/error.h"

namespace orx::plugin {

using CommandMatcher = std::function<bool(cli::Command& command, const std::string& name)>;

// The words of a path, split at runs of white space.
std::vector<std::string> hierarchyFromPath(const std::string& path);

bool matchOnCommandName(cli::Command& command, const std::string& name);

// The command at `words` below `command` and the parent it was found under. When nothing is
// found, the parent is where a command of the last word would go (one word left), or none.
std::pair<cli::Command*, cli::Command*> findSubCommandByHierarchy(cli::Command& command,
                                                                  const std::vector<std::string>& words,
                                                                  const CommandMatcher& match);

// The names from the command at `source_path` (below the root; empty: the root) down to
// `command`, top first; an error when `command` does not lie at or below that command.
errors::Result<std::vector<std::string>> hierarchyFromMappedCommandPath(const std::string& source_path,
                                                                        cli::Command& command);

// The framework's search by name or alias from the root: the command reached and the words left
// over. Unknown words right below a root with children are an error.
errors::Result<std::pair<cli::Command*, cli::Args>> getSourceCommandByPath(cli::Command& root, const std::string& path);

}  // namespace orx::plugin
