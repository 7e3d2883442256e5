// Where the client configuration file lies.
#include <vector>

#include "platform/boundary/process.h"
#include "platform/path/clean.h"
#include "runtime/config/config.h"
#include "runtime/config/internal.h"

namespace orx::config {

std::string LocalDirName = ".config/orx";

std::string JoinPath(std::string_view a, std::string_view b) {
  // An empty part is dropped before joining, so ("", "x") gives "x"; joining first would make the
  // rooted path "/x".
  if (a.empty()) return b.empty() ? "" : path::Clean(b);
  if (b.empty()) return path::Clean(a);
  std::string joined(a);
  joined += '/';
  joined += b;
  return path::Clean(joined);
}

errors::Result<std::string> localDirPath(std::string_view dir_name, const boundary::Environment& env) {
  const std::string home = env.Get("HOME");
  // An empty HOME has to fail here: JoinPath would drop it and return a path relative to the
  // working directory.
  if (home.empty()) {
    return errors::Fail(errors::Wrap("could not locate local orx dir", errors::Error("$HOME is not defined")));
  }
  return JoinPath(home, dir_name);
}

errors::Result<std::string> LocalDir(const boundary::Environment& env) { return localDirPath(LocalDirName, env); }
errors::Result<std::string> LocalDir() { return LocalDir(boundary::Process::RealEnvironment()); }

errors::Result<std::string> clientConfigPath(const LocalDirLookup& local_dir, const boundary::Environment& env) {
  // The home directory is required even when ORX_CONFIG names the file.
  auto dir = local_dir();
  if (!dir) return dir;
  // Being set is what counts, not having a value: an empty ORX_CONFIG yields an empty path and
  // does not fall back to config.yaml. The value is returned as it stands, without the cleaning
  // JoinPath does.
  if (env.IsSet("ORX_CONFIG")) return env.Get("ORX_CONFIG");
  return JoinPath(*dir, "config.yaml");
}

errors::Result<std::string> ClientConfigPath(const boundary::Environment& env) {
  // Capturing env by reference works because the lookup is called before clientConfigPath returns.
  return clientConfigPath([&env] { return LocalDir(env); }, env);
}
errors::Result<std::string> ClientConfigPath() { return ClientConfigPath(boundary::Process::RealEnvironment()); }

}  // namespace orx::config
