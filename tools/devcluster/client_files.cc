#include "tools/devcluster/client_files.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/crypto/base64.h"
#include "platform/fs/unique_fd.h"
#include "platform/text/quote.h"
#include "platform/yaml/emit.h"

namespace orx::devcluster {
namespace {

// Reads errno, so call it before anything that may change it.
errors::Error SystemError(std::string_view what, const std::string& path) {
  return errors::FromErrno(fmt::format("{} {}", what, text::Quote(path)), errno);
}

}  // namespace

std::string KubeconfigYaml(const ClientEndpoint& e) {
  using Json = nlohmann::ordered_json;
  Json cluster = {{"certificate-authority-data", crypto::Base64Encode(e.ca_pem)}, {"server", e.server}};
  Json context = {{"cluster", kContextName}, {"user", kUserName}, {"namespace", e.namespace_name}};
  Json config = {{"apiVersion", "v1"},
                 {"kind", "Config"},
                 {"clusters", Json::array({{{"name", kContextName}, {"cluster", cluster}}})},
                 {"users", Json::array({{{"name", kUserName}, {"user", {{"token", e.token}}}}})},
                 {"contexts", Json::array({{{"name", kContextName}, {"context", context}}})},
                 {"current-context", kContextName}};
  return yaml::Emit(config);
}

std::string OrxConfigYaml(const ClientEndpoint& e, const std::string& kubeconfig_path) {
  using Json = nlohmann::ordered_json;
  Json cluster_opts = {{"endpoint", e.server},
                       {"path", std::filesystem::absolute(kubeconfig_path).lexically_normal().string()},
                       {"context", kContextName}};
  Json config = {
      {"contexts",
       Json::array({{{"name", kContextName}, {"contextType", "kubernetes"}, {"clusterOpts", cluster_opts}}})},
      {"currentContext", {{"kubernetes", kContextName}}}};
  return yaml::Emit(config);
}

errors::Status WriteFileAtomically(const std::string& path, const std::string& content, unsigned mode) {
  std::filesystem::path target(path);
  std::error_code ec;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  std::string tmp = path + ".tmp-" + std::to_string(::getpid());
  fs::UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode));
  if (!fd) return errors::Fail(SystemError("create", tmp));
  std::size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd.get(), content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      auto err = SystemError("write", tmp);
      fd.Reset();
      ::unlink(tmp.c_str());
      return errors::Fail(err);
    }
    done += static_cast<std::size_t>(n);
  }
  // The umask may have narrowed the mode, and an old file of that name may have had another.
  if (::fchmod(fd.get(), mode) != 0 || fd.Close() != 0) {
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
