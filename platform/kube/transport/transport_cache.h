// One Transport per distinct configuration in the process, so that every client made from the
// same kubeconfig shares one connection pool, as the standard client shares its transports.
#pragma once

#include <memory>

#include "platform/boundary/environment.h"
#include "platform/errors/error.h"
#include "platform/kube/transport/transport.h"
#include "platform/kube/transport/transport_config.h"

namespace orx::kube::transport {

// The live Transport of an equal configuration (the same hooks object included) and environment,
// else a new one. A Transport lives while a client holds it. Not thread-safe, like everything here.
errors::Result<std::shared_ptr<Transport>> SharedTransport(const TransportConfig& config,
                                                           const boundary::Environment& env);

}  // namespace orx::kube::transport
