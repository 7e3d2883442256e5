#include "platform/kube/discovery/discovery_cache.h"

#include <sys/stat.h>

#include <filesystem>

#include "platform/fs/files.h"

namespace orx::kube::discovery {

namespace {

constexpr std::size_t kMaxCacheFileBytes = 32 << 20;
// Far longer than any write takes, so that no temporary of a run still at work is removed.
constexpr std::chrono::hours kStaleTemporaryAge{1};

bool SafeSegment(std::string_view s) {
  if (s.empty() || s == "." || s == "..") return false;
  for (unsigned char c : s) {
    if (!std::isalnum(c) && c != '.' && c != '-' && c != '_') return false;
  }
  return true;
}

}  // namespace

DiscoveryCache::DiscoveryCache(const std::string& root, std::string_view server, std::chrono::seconds ttl)
    : dir_((std::filesystem::path(root) / "discovery" / HostDirName(server)).string()), ttl_(ttl) {}

std::string DiscoveryCache::DefaultRoot(const boundary::Environment& env) {
  if (auto dir = env.Get("KUBECACHEDIR"); !dir.empty()) return dir;
  auto home = env.HomeDir();
  if (home.empty()) return {};
  return (std::filesystem::path(home) / ".kube" / "cache").string();
}

std::string DiscoveryCache::HostDirName(std::string_view server) {
  std::string host(server);
  for (std::string_view scheme : {"https://", "http://"}) {
    if (auto at = host.find(scheme); at != std::string::npos) {
      host.erase(at, scheme.size());
      break;
    }
  }
  for (auto& c : host) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
  }
  // "." and ".." alone would name the parent directories.
  if (host.empty() || host == "." || host == "..") host = "_" + host;
  return host;
}

std::string DiscoveryCache::GroupsPath() const { return dir_ + "/servergroups.json"; }

std::optional<std::string> DiscoveryCache::ResourcesPath(std::string_view group_version) const {
  auto slash = group_version.find('/');
  if (slash == std::string_view::npos) {
    if (!SafeSegment(group_version)) return std::nullopt;
  } else if (!SafeSegment(group_version.substr(0, slash)) || !SafeSegment(group_version.substr(slash + 1))) {
    return std::nullopt;
  }
  return dir_ + "/" + std::string(group_version) + "/serverresources.json";
}

std::optional<std::string> DiscoveryCache::ReadFresh(const std::string& path) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  auto modified =
      std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec) +
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(st.st_mtim.tv_nsec));
  if (std::chrono::system_clock::now() > modified + ttl_) return std::nullopt;
  // The cache holds only files we write; anything else in its place is skipped, never waited on.
  auto content = fs::Read(path, kMaxCacheFileBytes, fs::Fifo::kRefuse);
  if (!content) return std::nullopt;
  return std::move(*content);
}

errors::Status DiscoveryCache::Write(const std::string& path, std::string_view content) const {
  // A run killed between writing a file and renaming it leaves its temporary behind for good
  // unless a later writer clears it.
  fs::RemoveStaleTemporaries(std::filesystem::path(path).parent_path().string(), kStaleTemporaryAge);
  return fs::WriteAtomic(path, content, 0660, 0750);
}

}  // namespace orx::kube::discovery
