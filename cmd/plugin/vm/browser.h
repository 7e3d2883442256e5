// Opening a URL in the user's web browser for --open.
#pragma once

#include <string>
#include <vector>

#include "platform/boundary/environment.h"
#include "platform/errors/error.h"

namespace orx::vm {

// The command lines that may open `url`, to be tried in order: one for each entry of $BROWSER's
// colon-separated list (its words; a "%s" among them stands for the URL, else the URL is the
// last argument), or xdg-open alone when BROWSER holds none. No shell reads the URL.
std::vector<std::vector<std::string>> BrowserCommands(const char* browser_env, const std::string& url);

// Starts the browser detached from this process, so the plugin ends at once. Fails when the
// program cannot be started.
errors::Status StartDetached(const std::vector<std::string>& argv);

// Opens the URL with the first command that starts, by BROWSER of `env`; when none does, that is
// a warning, since the URL is printed.
void OpenInBrowser(const boundary::Environment& env, const std::string& url);

}  // namespace orx::vm
