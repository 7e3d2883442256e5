// Markdown documentation of a command tree, one page per available command.
#pragma once

#include <functional>
#include <string>

#include "platform/errors/error.h"

namespace orx::cli {

class Command;

// Writes the pages of cmd and its available descendants into dir. `prepend` gives the text put in
// front of each page (from the page's file name); `link` rewrites each link target.
errors::Status GenMarkdownTreeCustom(Command& cmd, const std::string& dir,
                                     const std::function<std::string(const std::string&)>& prepend,
                                     const std::function<std::string(const std::string&)>& link);

}  // namespace orx::cli
