// The standard non-interactive kubeconfig loader: the files of the loading rules, merged, and the
// current context turned into a REST configuration and a namespace, with kubectl's connection
// flags (Overrides) applied the way kubectl applies them. With no overrides the kubeconfig alone
// decides.
#pragma once

#include <optional>
#include <string>

#include "platform/boundary/environment.h"
#include "platform/errors/error.h"
#include "platform/kube/client/context_selection.h"
#include "platform/kube/client/overrides.h"
#include "platform/kube/loading/loading_rules.h"
#include "platform/kube/rest/rest_config.h"

namespace orx::kube::client {

class ClientConfigLoader {
 public:
  explicit ClientConfigLoader(boundary::Environment env, Overrides overrides = {});

  // The REST configuration of the current context, with certificates read and checked. With no
  // current context at all, inside a pod, the pod's service account is used instead.
  errors::Result<rest::RESTConfig> ClientConfig();

  // The current context's namespace, "default" when it names none. Inside a pod a context without
  // a namespace (or no kubeconfig at all) yields the pod's namespace. Never empty when found.
  // A namespace override is the answer whatever the kubeconfig holds, broken or missing.
  errors::Result<std::string> Namespace();

  // The context, cluster and user that ClientConfig uses, for messages that name them; an error
  // when there are none (no kubeconfig, the pod's service account, or a kubeconfig at fault).
  errors::Result<SelectedContext> Selection();

  // The merged kubeconfig of all files.
  errors::Result<loading::Config> RawConfig();

  const boundary::Environment& environment() const { return env_; }
  const Overrides& overrides() const { return overrides_; }

 private:
  // The files are read on the first question; the result, good or bad, is kept.
  const errors::Result<loading::LoadedConfig>& Load();

  boundary::Environment env_;
  Overrides overrides_;
  std::optional<errors::Result<loading::LoadedConfig>> loaded_;
};

}  // namespace orx::kube::client
