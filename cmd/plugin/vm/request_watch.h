// Waiting for the cluster's answer to the console request, and reading it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "api/v1alpha2/web_console_request.h"
#include "platform/crypto/rsa_key.h"
#include "platform/errors/error.h"
#include "platform/kube/watch.h"
#include "platform/net/url.h"

namespace orx::vm {

// The watch of the one request from the given resource version; made once per process.
errors::Result<kube::Watch*> initKubeWatcher(const std::string& name, const std::string& resource_version);
// Waits at most limits().watch (120 seconds) for a status with a response and an expiry time. The watch is
// stopped on every way out.
errors::Result<api::v1alpha2::VirtualMachineWebConsoleRequestStatus> waitForWcrStatusChange(
    const std::string& name, const std::string& resource_version);
// All three status values of a watched object, or an empty status when any is unusable.
api::v1alpha2::VirtualMachineWebConsoleRequestStatus getWcrStatusObject(const nlohmann::json& object);
// Base64, then RSA-OAEP with SHA-512, then a URL. The decrypted text is never logged.
errors::Result<net::Url> decryptWebConsoleResponse(const std::string& response, const crypto::PrivateKey& key);

}  // namespace orx::vm
