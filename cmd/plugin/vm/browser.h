// Opening a URL in the user's web browser for --open.
#pragma once

#include <string>
#include <vector>

#include "platform/errors/error.h"

namespace orx::vm {

// The command line that opens `url`: $BROWSER's words (a "%s" among them stands for the URL,
// else the URL is the last argument), or xdg-open when BROWSER is unset or blank. No shell
// reads the URL.
std::vector<std::string> browserCommand(const char* browser_env, const std::string& url);

// Starts the browser detached from this process, so the plugin ends at once. Fails when the
// program cannot be started.
errors::Status startDetached(const std::vector<std::string>& argv);

// Opens the URL; a browser that cannot be started is a warning, since the URL is printed.
void openInBrowser(const std::string& url);

}  // namespace orx::vm
