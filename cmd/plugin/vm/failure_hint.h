// One line that tells the user what to do about the failure that ends the run. The failing
// step knows the cause and puts the line on its error (errors::Error::WithHint); the entry
// prints it after the framework's "Error:" line.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "cmd/plugin/vm/cluster_connection.h"
#include "cmd/plugin/vm/run_context.h"
#include "platform/boundary/environment.h"
#include "platform/errors/error.h"
#include "platform/kube/client/client_config.h"
#include "platform/kube/rest/rest_client.h"
#include "platform/kube/rest/rest_config.h"

namespace orx::vm {

// "no, zero or several active contexts": which file was read and what it must hold, why it read
// as empty when it could not be read, and that kubectl vm needs no such file.
std::string ActiveContextsHint(const boundary::Environment& env, std::size_t found,
                               const std::optional<errors::Error>& read_problem = std::nullopt);
// The portal road could not ask for a project name.
std::string ProjectNameHint(const boundary::Environment& env, const std::string& context_name);
// Empty unless the API server of `config` refuses or ignores a TCP connection; a proxy in
// `config` or in `env` hides the server, so it gives no hint either.
std::string UnreachableServerHint(const kube::rest::RESTConfig& config, const boundary::Environment& env);

// The client configuration file could not be read: which file to fix. Empty when its path is
// not known (HOME unset), since the error already says so.
std::string ClientConfigHint(const boundary::Environment& env);
// web-console was given no machine name: the usage line with the name in it.
std::string MissingNameHint(const boundary::Process& process);
// The API server answered 401: who was refused where, and how credentials are renewed. `config`
// is the configuration the request went out with; `loader` names its context and user.
std::string UnauthorizedHint(const kube::rest::RESTConfig& config, kube::client::ClientConfigLoader& loader);
// The API server answered 403 with `body`: the user, verb and resource it refused, as its message
// gives them, and the namespace. Empty for a refusal that does not name them (an admission
// webhook's, which says what it means already).
std::string ForbiddenHint(const std::string& body, const std::string& namespace_name);
// The same for a refusal whose message is `message`; a refused discovery document (a path, not a
// resource) names the path.
std::string RefusalHint(const std::string& message, const std::string& namespace_name);

// The machine `name` is not in the namespace of `cluster`: where it is instead, found with one
// cluster-wide list within the completion limit, as the words to add to the command line (kubectl
// mode) or the kubeconfig context to change; how to look when that list is refused or fails.
std::string MachineElsewhereHint(const RunContext& ctx, const ClusterConnection& cluster, const std::string& name);

// The cluster's console controller left the request `request_name` unanswered for `waited`: what
// to look at.
std::string WaitTimeoutHint(const std::string& namespace_name, const std::string& request_name,
                            std::chrono::milliseconds waited);
// The watch was ended by the time limit that --request-timeout sets on every request.
std::string RequestTimeoutEndedWatchHint(std::chrono::milliseconds request_timeout, std::chrono::milliseconds wait);

// The hint for a request of the run that failed with `result`: a server that gave no answer,
// 401 or 403; empty for other failures.
std::string RequestFailureHint(const RunContext& ctx, const ClusterConnection& cluster,
                               const kube::rest::RawResult& result);
// The same for a look-up in the discovery documents that failed with `error`.
std::string LookUpFailureHint(const RunContext& ctx, const ClusterConnection& cluster, const errors::Error& error);

}  // namespace orx::vm
