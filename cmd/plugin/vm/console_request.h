// The conversation with the cluster about one console request: the key pair made for the run,
// the request that carries its public half, the watch for the cluster's answer, and the answer
// read: the status of the watched object, then its sealed response.
#pragma once

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "api/v1alpha2/web_console_request.h"
#include "cmd/plugin/vm/cluster_connection.h"
#include "cmd/plugin/vm/run_context.h"
#include "platform/crypto/background_rsa_key.h"
#include "platform/crypto/rsa_key.h"
#include "platform/errors/error.h"
#include "platform/kube/rest/watch.h"
#include "platform/net/url.h"

namespace orx::vm {

struct KeyPair {
  crypto::PrivateKey private_key;  // lives in memory only
  std::string public_key_pem;      // PKCS #1 body in a "PUBLIC KEY" block
};

inline constexpr int kKeyBits = 2048;

// Starts making the run's key pair on a worker thread. One search only: racing a second one
// on another processor did not pay in the real flow on a busy two-processor machine, where it
// takes processor time from the network work it should overlap.
std::unique_ptr<crypto::BackgroundRsaKey> StartKeyPair();
// Waits for the key pair started above and reports it, with the time it took at the trace
// verbosity.
errors::Result<KeyPair> JoinKeyPair(crypto::BackgroundRsaKey& pending);

// Sends the first discovery requests, unless the cache answers them, so that they are on their
// way while the machine is read: a cold run then costs no round trip of its own for them.
void StartWatchedResourceLookUp(const ClusterConnection& cluster);
// Looks up where requests are watched, so that the answer is at hand when initKubeWatcher needs
// it: the lookup needs no key, so it can be done while the key is still being made. It comes
// before the request is created, so that a cluster whose requests cannot be watched gets none:
// its error names the look-up and the server's cause, and keeps the server's status.
errors::Status LookUpWatchedResource(const ClusterConnection& cluster);

// Creates the request for machine `name` in the cluster's namespace and returns it as the
// server made it.
errors::Result<api::v1alpha2::VirtualMachineWebConsoleRequest> createWebConsoleRequest(const RunContext& ctx,
                                                                                       const ClusterConnection& cluster,
                                                                                       const std::string& name,
                                                                                       const std::string& public_key);

// The watch of the one request from the given resource version, which ends by `deadline`, its
// headers included.
errors::Result<std::unique_ptr<kube::rest::Watch>> initKubeWatcher(const ClusterConnection& cluster,
                                                                   const std::string& name,
                                                                   const std::string& resource_version,
                                                                   kube::rest::Watch::Clock::time_point deadline);
// Waits at most `limit` (120 seconds in a run), from the moment the watch is asked for, for a
// status with a response and an expiry time. The watch is stopped on every way out.
errors::Result<api::v1alpha2::VirtualMachineWebConsoleRequestStatus> waitForWcrStatusChange(
    const ClusterConnection& cluster, std::chrono::milliseconds limit, const std::string& name,
    const std::string& resource_version);

// All three status values of a watched object, or an empty status when any is unusable.
api::v1alpha2::VirtualMachineWebConsoleRequestStatus getWcrStatusObject(const nlohmann::json& object);
// Base64, then RSA-OAEP with SHA-512, then a URL. The decrypted text is never logged.
errors::Result<net::Url> decryptWebConsoleResponse(const std::string& response, const crypto::PrivateKey& key);

}  // namespace orx::vm
