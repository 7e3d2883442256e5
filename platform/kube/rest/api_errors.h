// Errors of API server answers. The Error carries the HTTP status, so callers can tell Forbidden
// and NotFound from other failures.
#pragma once

#include <string_view>

#include "platform/errors/error.h"
#include "platform/kube/transport/transport.h"

namespace orx::kube::rest {

// The error of an answer that is not 2xx: the `message` of a Kubernetes Status body, else the
// standard client's generic text for the status ("the server could not find the requested
// resource"), followed by " (get virtualmachines NAME)" when the resource is known.
errors::Error ErrorFromResponse(const transport::HttpResponse& response, std::string_view method,
                                std::string_view resource = {}, std::string_view name = {});

bool IsForbidden(const errors::Error& error);
bool IsNotFound(const errors::Error& error);
bool IsUnauthorized(const errors::Error& error);

}  // namespace orx::kube::rest
