// Console requests as a client makes them: a fresh key pair, the request body, the wait for
// the answer and its decryption.
#pragma once

#include <optional>
#include <string>

#include "platform/crypto/rsa_key.h"
#include "tools/devcluster/api_client.h"

namespace orx::devcluster::testing {

struct KeyPair {
  crypto::PrivateKey private_key;
  std::string public_pem;
};

// A 2048-bit key (or `bits`) with its public half as a PKCS #1 "PUBLIC KEY" block.
KeyPair NewKeyPair(int bits = 2048);

// The JSON body of a request for `machine` with generateName "MACHINE-".
std::string RequestBody(const std::string& machine, const std::string& public_pem);

// Posts the request and returns the created object; fails the test unless it was created.
Json CreateRequest(const ApiClient& client, const std::string& machine, const std::string& public_pem);

// The watch path of one request from a resource version.
std::string WatchPath(const std::string& name, const std::string& resource_version);

// The first complete status among MODIFIED events: a response text and an RFC 3339 expiryTime.
std::optional<Json> CompleteStatus(const std::vector<Json>& events);

// Base64-decodes and decrypts a response; the error text on failure.
std::string Decrypt(const KeyPair& keys, const std::string& response, bool* ok);

}  // namespace orx::devcluster::testing
