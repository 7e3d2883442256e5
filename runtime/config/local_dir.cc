// Where the client configuration file lies.
#include <cstdlib>
#include <vector>

#include "runtime/config/config.h"
#include "runtime/config/internal.h"

namespace orx::config {

std::string LocalDirName = ".config/orx";

namespace {

std::string cleanPath(std::string_view path) {
  bool rooted = !path.empty() && path[0] == '/';
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);  // a relative path may climb above its start; a rooted one may not
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out.empty() ? "." : out;
}

}  // namespace

std::string joinPath(std::string_view a, std::string_view b) {
  if (a.empty()) return b.empty() ? "" : cleanPath(b);
  if (b.empty()) return cleanPath(a);
  std::string joined(a);
  joined += '/';
  joined += b;
  return cleanPath(joined);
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
