/*
 * Turns the environment, or one explicit path, into a single merged kubeconfig. Candidates are
 * handled in order: each file is read, parsed, has its relative references made absolute against
 * its own directory, and is then queued for the merge. Resolving must come before merging, because
 * a merged entry no longer tells which file it came from. Failures are gathered over the whole
 * list, and a single one is enough to withhold the merged result.
 */
#include "platform/kube/loading/loading_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "platform/fs/files.h"
#include "platform/kube/loading/kubeconfig_parse.h"
#include "platform/text/quote.h"

namespace orx::kube::loading {

namespace {

constexpr std::size_t kMaxKubeconfigBytes = 16 << 20;

void Resolve(std::string& path, const std::string& dir) {
  // An empty reference means the field is unset and must stay empty; joined to `dir` it would turn
  // into the directory itself.
  if (path.empty() || path.front() == '/') return;
  // The normalizing works on the text alone, so the target need not exist and symlinks are not
  // followed: "../pki/ca.crt" against "/home/u/.kube" gives "/home/u/pki/ca.crt".
  path = (std::filesystem::path(dir) / path).lexically_normal().string();
}

}  // namespace

std::vector<std::string> KubeconfigPaths(const boundary::Environment& env) {
  std::vector<std::string> paths;
  std::string list = env.Get("KUBECONFIG");
  if (list.empty()) {
    std::string home = env.HomeDir();
    if (!home.empty()) paths.push_back((std::filesystem::path(home) / ".kube" / "config").string());
    return paths;
  }
  std::size_t start = 0;
  // Each pass takes the text up to the next ':' or the end. For "a:b" `start` goes 0, 2, 4, and 4
  // > 3 ends the loop; the last entry needs no ':' after it.
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string entry = list.substr(start, end - start);
    if (!entry.empty() && std::find(paths.begin(), paths.end(), entry) == paths.end()) paths.push_back(entry);
    start = end + 1;
  }
  return paths;
}

errors::Result<LoadedConfig> LoadKubeconfigs(const boundary::Environment& env, const std::string& explicit_path) {
  LoadedConfig loaded;
  loaded.candidates = explicit_path.empty() ? KubeconfigPaths(env) : std::vector<std::string>{explicit_path};
  std::vector<Config> configs;
  std::vector<errors::Error> failures;
  for (const auto& path : loaded.candidates) {
    auto text = fs::Read(path, kMaxKubeconfigBytes);
    // A file the user named explicitly is no optional candidate.
    if (!text && text.error().not_found() && explicit_path.empty()) continue;
    auto fail = [&](const errors::Error& cause) {
      failures.push_back(errors::Wrap(fmt::format("error loading config file {}", text::Quote(path)), cause));
    };
    if (!text) {
      fail(text.error());
      continue;
    }
    auto config = ParseKubeconfig(*text, path);
    if (!config) {
      fail(config.error());
      continue;
    }
    // The path is made absolute first, since a bare "config" has an empty parent path and would
    // leave references relative.
    ResolveRelativePaths(*config, std::filesystem::path(fs::Absolute(path)).parent_path().string());
    configs.push_back(std::move(*config));
    loaded.files.push_back(path);
  }
  // Checked only after the loop, so one call reports every broken file at once. When all
  // candidates are merely missing there is no failure, and the merge of nothing yields an empty
  // Config.
  if (!failures.empty()) return errors::Fail(errors::Join(failures));
  loaded.config = MergeConfigs(configs);
  return loaded;
}

Config MergeConfigs(const std::vector<Config>& configs) {
  Config merged;
  for (const auto& c : configs) {
    if (merged.current_context.empty()) merged.current_context = c.current_context;
    // emplace keeps an entry that an earlier file already defined.
    for (const auto& [name, v] : c.clusters) merged.clusters.emplace(name, v);
    for (const auto& [name, v] : c.users) merged.users.emplace(name, v);
    for (const auto& [name, v] : c.contexts) merged.contexts.emplace(name, v);
  }
  return merged;
}

void ResolveRelativePaths(Config& config, const std::string& dir) {
  for (auto& [name, cluster] : config.clusters) Resolve(cluster.certificate_authority, dir);
  for (auto& [name, user] : config.users) {
    Resolve(user.client_certificate, dir);
    Resolve(user.client_key, dir);
    Resolve(user.token_file, dir);
    // A bare command name is looked up on PATH; only a command with a '/' is a path.
    if (user.exec && user.exec->command.find('/') != std::string::npos) Resolve(user.exec->command, dir);
  }
}

}  // namespace orx::kube::loading
