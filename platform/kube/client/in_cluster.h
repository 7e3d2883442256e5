// The configuration a program gets inside a Kubernetes pod: the API server from
// KUBERNETES_SERVICE_HOST/PORT and the pod's service-account token, CA and namespace.
#pragma once

#include <string>

#include "platform/boundary/environment.h"
#include "platform/errors/error.h"
#include "platform/kube/rest/rest_config.h"

namespace orx::kube::client {

// Both variables are set and the service-account token is a file.
bool InClusterPossible(const boundary::Environment& env);

// The token is re-read for every request (the kubelet rotates it). A CA file that does not parse
// is left out, so the system's roots verify the server, as in the standard client.
errors::Result<rest::RESTConfig> InClusterConfig(const boundary::Environment& env);

// POD_NAMESPACE, else the service account's namespace file, else "default".
std::string InClusterNamespace(const boundary::Environment& env);

}  // namespace orx::kube::client
