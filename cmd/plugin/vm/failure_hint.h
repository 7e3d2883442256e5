// One line that tells the user what to do about the failure that ends the run. The failing
// step knows the cause and keeps the line in the run context; the entry prints it after the
// framework's "Error:" line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/errors/error.h"
#include "platform/kube/loading/environment.h"
#include "platform/kube/transport/rest_config.h"

namespace orx::vm {

// "no, zero or several active contexts": which file was read and what it must hold, and why it
// read as empty when it could not be read.
std::string activeContextsHint(std::size_t found, const std::optional<errors::Error>& read_problem = std::nullopt);
// The portal road could not ask for a project name.
std::string projectNameHint(const std::string& context_name);
// Empty unless the API server of `config` refuses or ignores a TCP connection; a proxy in
// `config` or in `env` hides the server, so it gives no hint either.
std::string unreachableServerHint(const kube::transport::RESTConfig& config, const kube::loading::Environment& env);

}  // namespace orx::vm
