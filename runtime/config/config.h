// Read access to the host tool's client configuration file. The file is only read, never
// written, and read afresh on every call; nothing is cached or locked.
#pragma once

#include <optional>
#include <string>

#include "platform/boundary/environment.h"
#include "platform/errors/error.h"
#include "runtime/config/types/client_config.h"

namespace orx::config {

// The host tool's local directory, relative to the home directory.
extern std::string LocalDirName;

// Each function reads the variables it names from `env`; the form without reads them from the
// running process.

// $HOME joined with LocalDirName, cleaned.
errors::Result<std::string> LocalDir(const boundary::Environment& env);
errors::Result<std::string> LocalDir();
// $ORX_CONFIG when set (even empty, and used as given), else config.yaml in LocalDir(). The home
// directory is required either way.
errors::Result<std::string> ClientConfigPath(const boundary::Environment& env);
errors::Result<std::string> ClientConfigPath();

// The active context of each supported type. A missing, unreadable or empty file reads as an
// empty configuration, so the map is empty and there is no error.
errors::Result<types::ActiveContextMap> GetAllActiveContextsMap(const boundary::Environment& env);
errors::Result<types::ActiveContextMap> GetAllActiveContextsMap();

// Why the client configuration file reads as empty although it is there: the error of reading
// it ("open /path: Too many levels of symbolic links"). Nothing when it can be read, does not
// exist, or no path can be made.
std::optional<errors::Error> ClientConfigReadProblem(const boundary::Environment& env);
std::optional<errors::Error> ClientConfigReadProblem();

}  // namespace orx::config
