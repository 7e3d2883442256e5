// Reading the cluster's answer to a console request: the status of the watched object, then
// its sealed response. Kept apart from the watch so that it can be exercised on its own.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "api/v1alpha2/web_console_request.h"
#include "platform/crypto/rsa_key.h"
#include "platform/errors/error.h"
#include "platform/net/url.h"

namespace orx::vm {

// All three status values of a watched object, or an empty status when any is unusable.
api::v1alpha2::VirtualMachineWebConsoleRequestStatus getWcrStatusObject(const nlohmann::json& object);
// Base64, then RSA-OAEP with SHA-512, then a URL. The decrypted text is never logged.
errors::Result<net::Url> decryptWebConsoleResponse(const std::string& response, const crypto::PrivateKey& key);

}  // namespace orx::vm
