// The discovery cache on disk, in the layout and JSON shapes the standard command-line client
// uses, so that the two share a warm cache:
//   <root>/discovery/<host_port>/servergroups.json                  (APIGroupList)
//   <root>/discovery/<host_port>/<group>/<version>/serverresources.json  (APIResourceList)
//   <root>/discovery/<host_port>/v1/serverresources.json            (the core group)
// A file is fresh for six hours after it was written (its modification time).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/boundary/environment.h"
#include "platform/errors/error.h"

namespace orx::kube::discovery {

class DiscoveryCache {
 public:
  static constexpr std::chrono::hours kDefaultTTL{6};

  // `root` is the cache directory ($KUBECACHEDIR or $HOME/.kube/cache); `server` the API server
  // address as the kubeconfig gives it.
  DiscoveryCache(const std::string& root, std::string_view server, std::chrono::seconds ttl = kDefaultTTL);

  // $KUBECACHEDIR, else $HOME/.kube/cache; empty when there is no home directory either.
  static std::string DefaultRoot(const boundary::Environment& env);
  // The server address without "https://" or "http://", every character other than a letter, a
  // digit or '.' replaced by '_': "https://10.0.0.1:6443" -> "10.0.0.1_6443".
  static std::string HostDirName(std::string_view server);

  const std::string& dir() const { return dir_; }
  std::string GroupsPath() const;
  // Nothing for a group version that could leave the cache directory ("..", absolute, odd bytes).
  std::optional<std::string> ResourcesPath(std::string_view group_version) const;

  // The content when the file exists and is fresh; nothing otherwise.
  std::optional<std::string> ReadFresh(const std::string& path) const;
  // Through a temporary file and a rename; directories 0750, files 0660.
  errors::Status Write(const std::string& path, std::string_view content) const;

 private:
  std::string dir_;
  std::chrono::seconds ttl_;
};

}  // namespace orx::kube::discovery
