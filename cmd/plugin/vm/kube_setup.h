#pragma once

#include "platform/errors/error.h"

namespace orx::vm {

// Loads the kubeconfig by the standard rules and keeps the REST client, the API server's host
// name and the namespace in the package state.
errors::Status setupKubeConfig();

}  // namespace orx::vm
