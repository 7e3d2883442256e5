#include "cmd/plugin/vm/console_answer.h"

#include <fmt/format.h>

#include "platform/crypto/base64.h"
#include "platform/crypto/rsa_oaep.h"
#include "platform/text/quote.h"
#include "platform/text/time.h"
#include "runtime/log/log.h"

namespace orx::vm {

namespace v1alpha2 = api::v1alpha2;

v1alpha2::VirtualMachineWebConsoleRequestStatus getWcrStatusObject(const nlohmann::json& object) {
  auto status = object.find("status");
  if (status == object.end() || !status->is_object()) {
    log::V(5)->Outputf("status field is not set in the given WebConsoleRequest object");
    return {};
  }
  auto response = status->find("response");
  if (response == status->end() || !response->is_string()) {
    log::V(5)->Outputf("response field is not set in the given WebConsoleRequest object");
    return {};
  }
  auto expiry = status->find("expiryTime");
  if (expiry == status->end() || !expiry->is_string()) {
    log::V(5)->Outputf("expiryTime field is not set in the given WebConsoleRequest object");
    return {};
  }
  auto expiry_time = text::ParseRFC3339(expiry->get<std::string>());
  if (!expiry_time) {
    log::V(4)->Error(expiry_time.error(), "Failed to parse expiryTime field");
    return {};
  }
  v1alpha2::VirtualMachineWebConsoleRequestStatus out;
  out.response = response->get<std::string>();
  out.expiry_time = *expiry_time;
  if (auto proxy = status->find("proxyAddr"); proxy != status->end() && proxy->is_string()) {
    out.proxy_addr = proxy->get<std::string>();
  } else {
    log::V(5)->Outputf("proxyAddr field is not set in the given WebConsoleRequest object, continuing");
  }
  return out;
}

errors::Result<net::Url> decryptWebConsoleResponse(const std::string& response, const crypto::PrivateKey& key) {
  auto ciphertext = crypto::Base64Decode(response);
  if (!ciphertext) {
    log::V(4)->Error(ciphertext.error(), "Failed to base64 decode the response");
    return errors::Fail(ciphertext.error());
  }
  auto plaintext = crypto::OaepSha512Decrypt(key, *ciphertext);
  if (!plaintext) {
    log::V(4)->Error(plaintext.error(), "Failed to decrypt the response");
    return errors::Fail(plaintext.error());
  }
  log::V(5)->Outputf("Successfully decrypted the web console response");
  // The parser's message would quote the text, and with it the one-time ticket.
  auto url = net::ParseUrl(*plaintext);
  if (!url) return errors::Fail("the decrypted web console response is not a valid URL");
  // Only the scheme is shown: the rest holds the ticket.
  if (url->scheme != "https" && url->scheme != "http" && url->scheme != "wss" && url->scheme != "ws") {
    return errors::Fail(fmt::format("the decrypted web console URL has the scheme {}, not http, https, ws or wss",
                                    text::Quote(url->scheme)));
  }
  if (url->Hostname().empty()) return errors::Fail("the decrypted web console URL names no host");
  return *url;
}

}  // namespace orx::vm
