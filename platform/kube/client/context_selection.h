// The current context of a merged kubeconfig, with its cluster and user, checked the way the
// standard client checks it before use.
#pragma once

#include <expected>
#include <string>

#include "platform/errors/error.h"
#include "platform/kube/client/overrides.h"
#include "platform/kube/loading/loading_rules.h"

namespace orx::kube::client {

// The context, cluster and user in use, with the overrides applied to each.
struct SelectedContext {
  std::string context_name;  // empty when neither the kubeconfig nor --context names one
  loading::Context context;
  std::string cluster_name;
  loading::Cluster cluster;
  std::string user_name;  // empty: the context names no user, so no credentials are sent
  loading::AuthInfo user;
};

struct SelectionError {
  errors::Error error;
  // No current context at all: the caller may fall back to the pod's service account.
  bool empty_config = false;
};

// Every fault found is reported in one error ("invalid configuration: a; b"). File references
// must be readable; their content is checked later, when the REST configuration is built.
// A context, cluster or user that an override names must exist, and its absence is reported
// alone, as kubectl does ("context \"x\" does not exist").
std::expected<SelectedContext, SelectionError> SelectCurrentContext(const loading::LoadedConfig& loaded,
                                                                    const Overrides& overrides,
                                                                    const boundary::Environment& env);

}  // namespace orx::kube::client
