// The standard non-interactive kubeconfig loader, with no overrides: the files of the loading
// rules, merged, and the current context turned into a REST configuration and a namespace.
#pragma once

#include <optional>
#include <string>

#include "platform/errors/error.h"
#include "platform/kube/environment.h"
#include "platform/kube/loading_rules.h"
#include "platform/kube/rest_config.h"

namespace orx::kube {

// A namespace and the error of finding it. The name may be empty; either may be set without the
// other, so callers test the name first when an empty one matters to them.
struct NamespaceResult {
  std::string name;
  std::optional<errors::Error> error;
};

class ClientConfigLoader {
 public:
  explicit ClientConfigLoader(Environment env = Environment::Process());

  // The REST configuration of the current context, with certificates read and checked. With no
  // current context at all, inside a pod, the pod's service account is used instead.
  errors::Result<RESTConfig> ClientConfig();

  // The current context's namespace, "default" when it names none. Inside a pod a context without
  // a namespace (or no kubeconfig at all) yields the pod's namespace.
  NamespaceResult Namespace();

  // The merged kubeconfig of all files.
  errors::Result<Config> RawConfig();

  const Environment& environment() const { return env_; }

 private:
  // The files are read on the first question; the result, good or bad, is kept.
  const errors::Result<LoadedConfig>& Load();

  Environment env_;
  std::optional<errors::Result<LoadedConfig>> loaded_;
};

}  // namespace orx::kube
