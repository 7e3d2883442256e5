// The process environment: variables, the home directory and the pod's service-account files,
// which decide how a cluster is reached. Tests replace it with fixed values.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orx::boundary {

class Environment {
 public:
  // The running process: getenv, $HOME (else the password database), the standard
  // service-account directory.
  static Environment Process();
  // Fixed variables; nothing else of the process leaks in. HOME comes from the map too.
  static Environment FromMap(std::map<std::string, std::string> vars,
                             std::string service_account_dir = kServiceAccountDir);

  // The variable's value; empty when unset.
  std::string Get(std::string_view name) const;
  // Whether the variable is set, perhaps to the empty text.
  bool IsSet(std::string_view name) const;
  // The first of the names that is set and not empty; empty when none is.
  std::string GetAny(std::initializer_list<std::string_view> names) const;
  std::string HomeDir() const;
  // Every variable as "NAME=value", for a child process.
  std::vector<std::string> All() const;
  const std::string& service_account_dir() const { return service_account_dir_; }

  static constexpr const char* kServiceAccountDir = "/var/run/secrets/kubernetes.io/serviceaccount";

 private:
  std::optional<std::map<std::string, std::string>> vars_;  // unset: the real process
  std::string service_account_dir_ = kServiceAccountDir;
};

}  // namespace orx::boundary
