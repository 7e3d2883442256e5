/*
 * Builds console requests the way a client would and takes the answers apart again. A test makes a
 * key pair, posts the public half with CreateRequest, watches from the returned resource version,
 * picks the finished status out of the events and decrypts its response with the private half.
 * Failed expectations are recorded against the running test.
 */
#include "tools/devcluster/request_helpers.h"

#include <gtest/gtest.h>

#include "platform/crypto/base64.h"
#include "platform/crypto/public_key_pem.h"
#include "platform/crypto/rsa_oaep.h"
#include "platform/text/time.h"

namespace orx::devcluster::testing {

KeyPair NewKeyPair(int bits) {
  auto key = crypto::GenerateRsaKey(bits);
  EXPECT_TRUE(key.has_value());
  auto pub = key->Public();
  EXPECT_TRUE(pub.has_value());
  auto pem = crypto::EncodePublicKeyPem(*pub);
  EXPECT_TRUE(pem.has_value());
  return {std::move(*key), pem.value_or("")};
}

std::string RequestBody(const std::string& machine, const std::string& public_pem) {
  Json body = {
      {"kind", "VirtualMachineWebConsoleRequest"},
      {"apiVersion", "vm.orx.dev/v1alpha2"},
      {"metadata", {{"generateName", machine + "-"}, {"namespace", "default"}, {"creationTimestamp", nullptr}}},
      {"spec", {{"name", machine}, {"publicKey", public_pem}}},
      {"status", {{"expiryTime", nullptr}}}};
  return body.dump();
}

Json CreateRequest(const ApiClient& client, const std::string& machine, const std::string& public_pem) {
  Answer created = client.Post(kRequests, RequestBody(machine, public_pem));
  EXPECT_EQ(created.status, 201) << created.body;
  return created.json();
}

// The selector's inner "=" is written %3D, because it belongs to the value of fieldSelector.
// Passing the version returned by the create lets the watch also deliver changes made before it
// was opened.
std::string WatchPath(const std::string& name, const std::string& resource_version) {
  return kRequests + "?fieldSelector=metadata.name%3D" + name + "&resourceVersion=" + resource_version + "&watch=true";
}

std::optional<Json> CompleteStatus(const std::vector<Json>& events) {
  for (const auto& e : events) {
    if (!e.is_object() || e["type"] != "MODIFIED") continue;
    const Json& status = e["object"]["status"];
    // Both members must be usable strings: a status with a response but a null expiryTime is
    // passed over and the search goes on to later events.
    if (status.contains("response") && status["response"].is_string() && status.contains("expiryTime") &&
        status["expiryTime"].is_string() && text::ParseRFC3339(status["expiryTime"].get<std::string>()).has_value()) {
      return status;
    }
  }
  return std::nullopt;
}

// The result is plaintext only when *ok is true; it is cleared first so that both early returns,
// which carry error text, report failure.
std::string Decrypt(const KeyPair& keys, const std::string& response, bool* ok) {
  *ok = false;
  auto sealed = crypto::Base64Decode(response);
  if (!sealed) return sealed.error().message();
  auto opened = crypto::OaepSha512Decrypt(keys.private_key, *sealed);
  if (!opened) return opened.error().message();
  *ok = true;
  return *opened;
}

}  // namespace orx::devcluster::testing
