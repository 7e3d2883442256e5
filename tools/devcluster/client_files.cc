#include "tools/devcluster/client_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>

#include "platform/crypto/base64.h"
#include "platform/text/quote.h"

namespace orx::devcluster {
namespace {

errors::Error SystemError(std::string_view what, const std::string& path) {
  return errors::Error(fmt::format("{} {}: {}", what, text::Quote(path), std::strerror(errno)));
}

}  // namespace

std::string KubeconfigYaml(const ClientEndpoint& e) {
  YAML::Emitter out;
  out << YAML::BeginMap;
  out << YAML::Key << "apiVersion" << YAML::Value << "v1";
  out << YAML::Key << "kind" << YAML::Value << "Config";
  out << YAML::Key << "clusters" << YAML::Value << YAML::BeginSeq << YAML::BeginMap;
  out << YAML::Key << "name" << YAML::Value << kContextName;
  out << YAML::Key << "cluster" << YAML::Value << YAML::BeginMap;
  out << YAML::Key << "certificate-authority-data" << YAML::Value << crypto::Base64Encode(e.ca_pem);
  out << YAML::Key << "server" << YAML::Value << e.server;
  out << YAML::EndMap << YAML::EndMap << YAML::EndSeq;
  out << YAML::Key << "users" << YAML::Value << YAML::BeginSeq << YAML::BeginMap;
  out << YAML::Key << "name" << YAML::Value << kUserName;
  out << YAML::Key << "user" << YAML::Value << YAML::BeginMap << YAML::Key << "token" << YAML::Value << e.token
      << YAML::EndMap;
  out << YAML::EndMap << YAML::EndSeq;
  out << YAML::Key << "contexts" << YAML::Value << YAML::BeginSeq << YAML::BeginMap;
  out << YAML::Key << "name" << YAML::Value << kContextName;
  out << YAML::Key << "context" << YAML::Value << YAML::BeginMap;
  out << YAML::Key << "cluster" << YAML::Value << kContextName;
  out << YAML::Key << "user" << YAML::Value << kUserName;
  out << YAML::Key << "namespace" << YAML::Value << e.namespace_name;
  out << YAML::EndMap << YAML::EndMap << YAML::EndSeq;
  out << YAML::Key << "current-context" << YAML::Value << kContextName;
  out << YAML::EndMap;
  return std::string(out.c_str()) + "\n";
}

std::string OrxConfigYaml(const ClientEndpoint& e, const std::string& kubeconfig_path) {
  YAML::Emitter out;
  out << YAML::BeginMap;
  out << YAML::Key << "contexts" << YAML::Value << YAML::BeginSeq << YAML::BeginMap;
  out << YAML::Key << "name" << YAML::Value << kContextName;
  out << YAML::Key << "contextType" << YAML::Value << "kubernetes";
  out << YAML::Key << "clusterOpts" << YAML::Value << YAML::BeginMap;
  out << YAML::Key << "endpoint" << YAML::Value << e.server;
  out << YAML::Key << "path" << YAML::Value << std::filesystem::absolute(kubeconfig_path).lexically_normal().string();
  out << YAML::Key << "context" << YAML::Value << kContextName;
  out << YAML::EndMap << YAML::EndMap << YAML::EndSeq;
  out << YAML::Key << "currentContext" << YAML::Value << YAML::BeginMap;
  out << YAML::Key << "kubernetes" << YAML::Value << kContextName;
  out << YAML::EndMap << YAML::EndMap;
  return std::string(out.c_str()) + "\n";
}

errors::Status WriteFileAtomically(const std::string& path, const std::string& content, unsigned mode) {
  std::filesystem::path target(path);
  std::error_code ec;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  std::string tmp = path + ".tmp-" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return errors::Fail(SystemError("create", tmp));
  std::size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      auto err = SystemError("write", tmp);
      ::close(fd);
      ::unlink(tmp.c_str());
      return errors::Fail(err);
    }
    done += static_cast<std::size_t>(n);
  }
  // The umask may have narrowed the mode, and an old file of that name may have had another.
  if (::fchmod(fd, mode) != 0 || ::close(fd) != 0) {
    auto err = SystemError("write", tmp);
    ::unlink(tmp.c_str());
    return errors::Fail(err);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    auto err = SystemError("rename into", path);
    ::unlink(tmp.c_str());
    return errors::Fail(err);
  }
  return {};
}

}  // namespace orx::devcluster
