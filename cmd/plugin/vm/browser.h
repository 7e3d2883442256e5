// Opening a URL in the user's web browser for --open.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/boundary/environment.h"
#include "platform/errors/error.h"

namespace orx::vm {

// The command lines that may open `url`, to be tried in order: one for each entry of $BROWSER's
// colon-separated list (its words; a "%s" among them stands for the URL, else the URL is the
// last argument), or xdg-open alone when BROWSER holds none. No shell reads the URL.
std::vector<std::vector<std::string>> BrowserCommands(const char* browser_env, const std::string& url);

// Starts the opener in a session of its own and waits up to `wait` for it to end. Fails when the
// program cannot be started, or ends within `wait` with a status other than 0 or by a signal;
// one that still runs then (a browser itself) has opened the URL.
errors::Status StartOpener(const std::vector<std::string>& argv, std::chrono::milliseconds wait);

// Opens the URL with the first command that opens it, by BROWSER of `env`, each given 2 seconds
// to say so; when none does, that is a warning with each one's failure, since the URL is printed.
void OpenInBrowser(const boundary::Environment& env, const std::string& url);

}  // namespace orx::vm
