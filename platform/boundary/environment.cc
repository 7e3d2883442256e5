/*
 * Answers questions about variables from one of two sources, chosen by running_: the process's
 * live environment or a fixed map. GetAny and HomeDir build on Get, so they follow the same
 * choice.
 */
#include "platform/boundary/environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace orx::boundary {

Environment Environment::Running() {
  Environment env;
  env.running_ = true;
  return env;
}

Environment Environment::FromMap(std::map<std::string, std::string> vars, std::string service_account_dir) {
  Environment env;
  env.vars_ = std::move(vars);
  env.service_account_dir_ = std::move(service_account_dir);
  return env;
}

std::string Environment::Get(std::string_view name) const {
  if (!running_) {
    auto it = vars_.find(std::string(name));
    return it == vars_.end() ? std::string() : it->second;
  }
  // A string_view need not end in a null character, which getenv requires, hence the copy.
  const char* value = std::getenv(std::string(name).c_str());
  return value ? std::string(value) : std::string();
}

bool Environment::IsSet(std::string_view name) const {
  if (!running_) return vars_.contains(std::string(name));
  return std::getenv(std::string(name).c_str()) != nullptr;
}

std::string Environment::GetAny(std::initializer_list<std::string_view> names) const {
  for (auto name : names) {
    if (auto value = Get(name); !value.empty()) return value;
  }
  return {};
}

std::string Environment::HomeDir() const {
  // A fixed environment returns here even with an empty home, so the password database is asked
  // only for the running process.
  if (auto home = Get("HOME"); !home.empty() || !running_) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may return -1 when there is no set limit; 16384 bytes are used then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
    // pw_dir points into buffer, so it is copied into the returned string before buffer goes away.
    return found->pw_dir;
  }
  return {};
}

std::vector<std::string> Environment::All() const {
  std::vector<std::string> out;
  if (!running_) {
    for (const auto& [name, value] : vars_) out.push_back(name + "=" + value);
    return out;
  }
  for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
  return out;
}

}  // namespace orx::boundary
