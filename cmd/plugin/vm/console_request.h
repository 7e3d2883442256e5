// The key pair made for one run and the console request that carries its public half.
#pragma once

#include <memory>
#include <string>

#include "api/v1alpha2/web_console_request.h"
#include "cmd/plugin/vm/kube_setup.h"
#include "cmd/plugin/vm/run_context.h"
#include "platform/crypto/background_rsa_key.h"
#include "platform/crypto/rsa_key.h"
#include "platform/errors/error.h"

namespace orx::vm {

struct KeyPair {
  crypto::PrivateKey private_key;  // lives in memory only
  std::string public_key_pem;      // PKCS #1 body in a "PUBLIC KEY" block
};

inline constexpr int kKeyBits = 2048;
// The verbosity from which the run writes its timing trace: each HTTP request and the key pair.
inline constexpr int kTraceLevel = 6;

// Starts making the run's key pair on a worker thread. One search only: racing a second one
// on another processor did not pay in the real flow on a busy two-processor machine, where it
// takes processor time from the network work it should overlap.
std::unique_ptr<crypto::BackgroundRsaKey> StartKeyPair();
// Waits for the key pair started above and reports it, with the time it took at verbosity 6.
errors::Result<KeyPair> JoinKeyPair(crypto::BackgroundRsaKey& pending);
// Creates the request for machine `name` in the cluster's namespace and returns it as the
// server made it.
errors::Result<api::v1alpha2::VirtualMachineWebConsoleRequest> createWebConsoleRequest(const RunContext& ctx,
                                                                                       const ClusterConnection& cluster,
                                                                                       const std::string& name,
                                                                                       const std::string& public_key);

}  // namespace orx::vm
