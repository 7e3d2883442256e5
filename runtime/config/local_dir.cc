// Where the client configuration file lies.
#include <cstdlib>
#include <vector>

#include "platform/path/clean.h"
#include "runtime/config/config.h"
#include "runtime/config/internal.h"

namespace orx::config {

std::string LocalDirName = ".config/orx";

std::string joinPath(std::string_view a, std::string_view b) {
  if (a.empty()) return b.empty() ? "" : path::Clean(b);
  if (b.empty()) return path::Clean(a);
  std::string joined(a);
  joined += '/';
  joined += b;
  return path::Clean(joined);
}

errors::Result<std::string> localDirPath(std::string_view dir_name) {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    return errors::Fail(errors::Wrap("could not locate local orx dir", errors::Error("$HOME is not defined")));
  }
  return joinPath(home, dir_name);
}

errors::Result<std::string> LocalDir() { return localDirPath(LocalDirName); }

errors::Result<std::string> clientConfigPath(const LocalDirLookup& local_dir) {
  // The home directory is required even when ORX_CONFIG names the file.
  auto dir = local_dir();
  if (!dir) return dir;
  if (const char* path = std::getenv("ORX_CONFIG"); path != nullptr) return std::string(path);
  return joinPath(*dir, "config.yaml");
}

errors::Result<std::string> ClientConfigPath() { return clientConfigPath(LocalDir); }

}  // namespace orx::config
