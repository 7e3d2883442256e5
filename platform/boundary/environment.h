// The process environment: variables, the home directory and the pod's service-account files,
// which decide how a cluster is reached. Tests replace it with fixed values.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orx::boundary {

struct Process;

class Environment {
 public:
  // No variables at all, the same as FromMap({}). The running process's environment comes only
  // with Process::Real() (or its RealEnvironment()), so that code handed no environment sees nothing
  // rather than the real one.
  Environment() = default;
  // Fixed variables; nothing of the running process comes in. HOME comes from the map too.
  static Environment FromMap(std::map<std::string, std::string> vars,
                             std::string service_account_dir = kServiceAccountDir);

  // The variable's value; empty when unset.
  std::string Get(std::string_view name) const;
  // Whether the variable is set, perhaps to the empty text.
  bool IsSet(std::string_view name) const;
  // The first of the names that is set and not empty; empty when none is.
  std::string GetAny(std::initializer_list<std::string_view> names) const;
  // $HOME; for the running process, the password database's entry when HOME is unset or empty.
  std::string HomeDir() const;
  // Every variable as "NAME=value", for a child process.
  std::vector<std::string> All() const;
  const std::string& service_account_dir() const { return service_account_dir_; }

  static constexpr const char* kServiceAccountDir = "/var/run/secrets/kubernetes.io/serviceaccount";

 private:
  friend struct Process;
  // getenv, read afresh on every question.
  static Environment Running();

  bool running_ = false;
  std::map<std::string, std::string> vars_;  // unless running_
  std::string service_account_dir_ = kServiceAccountDir;
};

}  // namespace orx::boundary
