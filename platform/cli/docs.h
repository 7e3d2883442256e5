// Markdown documentation of a command tree, one page per available command.
#pragma once

#include <functional>
#include <string>

#include "platform/errors/error.h"

namespace orx::cli {

class Command;

// Whether a command gets a page of its own: available, no mere help topic, and not kept out
// with kNoPageAnnotation.
bool IsDocumented(const Command& c);

// Writes one file per documented command of the tree into dir, children first and in name order:
// `name` gives a command's file name, `page` its content (it is handed the file's path too).
errors::Status WritePageTree(Command& cmd, const std::string& dir, const std::function<std::string(Command&)>& name,
                             const std::function<std::string(Command&, const std::string& file)>& page);

// Writes the pages of cmd and its available descendants into dir. `prepend` gives the text put in
// front of each page (from the page's file name); `link` rewrites each link target.
errors::Status GenMarkdownTreeCustom(Command& cmd, const std::string& dir,
                                     const std::function<std::string(const std::string&)>& prepend,
                                     const std::function<std::string(const std::string&)>& link);

}  // namespace orx::cli
