// Which kubeconfig files are read and how they merge, as the standard client does it.
#pragma once

#include <string>
#include <vector>

#include "platform/boundary/environment.h"
#include "platform/errors/error.h"
#include "platform/kube/loading/kubeconfig.h"

namespace orx::kube::loading {

struct LoadedConfig {
  Config config;                        // the merged result
  std::vector<std::string> files;       // the files that were read, highest precedence first
  std::vector<std::string> candidates;  // every path that was considered
};

// KUBECONFIG as a ':'-separated list (empty entries skipped, repeats dropped), else
// $HOME/.kube/config.
std::vector<std::string> KubeconfigPaths(const boundary::Environment& env);

// Reads the files of KubeconfigPaths. A missing file is skipped; a file that cannot be read or
// decoded is an error naming the file. Relative paths inside each file are resolved against that
// file's directory before merging. An `explicit_path` (kubectl's --kubeconfig) is read alone
// instead, and must exist.
errors::Result<LoadedConfig> LoadKubeconfigs(const boundary::Environment& env, const std::string& explicit_path = "");

// Merges configs given highest precedence first: for clusters, users and contexts the first
// config that names an entry wins (entries are never mixed), and current-context comes from the
// first config that sets it.
Config MergeConfigs(const std::vector<Config>& configs);

// Makes the relative file references of every entry absolute against `dir`: certificate
// authority, client certificate and key, token file, and an exec command that contains a '/'.
void ResolveRelativePaths(Config& config, const std::string& dir);

}  // namespace orx::kube::loading
