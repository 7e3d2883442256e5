#include "cmd/plugin/vm/console_answer.h"

#include <fmt/format.h>

#include "platform/crypto/base64.h"
#include "platform/crypto/rsa_oaep.h"
#include "platform/text/json_record.h"
#include "platform/text/quote.h"
#include "runtime/log/log.h"

namespace orx::vm {

namespace v1alpha2 = api::v1alpha2;

v1alpha2::VirtualMachineWebConsoleRequestStatus getWcrStatusObject(const nlohmann::json& object) {
  auto member = object.find("status");
  if (member == object.end() || !member->is_object()) {
    log::V(5)->Outputf("status field is not set in the given WebConsoleRequest object");
    return {};
  }
  // The status's own decoding with every member required: its first fault is the first member,
  // in the order response, expiryTime, proxyAddr, that the answer lacks or holds in another form.
  const text::JsonRecordReader::Json status_json(*member);
  text::JsonRecordReader r(status_json, "", {.absent_is_fault = true});
  v1alpha2::VirtualMachineWebConsoleRequestStatus status;
  ReadJson(r, &status);
  if (r.ok()) return status;
  const text::JsonFault& fault = *r.fault();
  if (fault.kind == text::JsonFault::Kind::kBadValue) {  // only the expiry time is parsed
    log::V(4)->Error(errors::Error(fault.cause), "Failed to parse expiryTime field");
    return {};
  }
  if (fault.path == "proxyAddr") {
    // The one member the answer can do without; read last, so the other two are in.
    log::V(5)->Outputf("proxyAddr field is not set in the given WebConsoleRequest object, continuing");
    return status;
  }
  log::V(5)->Outputf("{} field is not set in the given WebConsoleRequest object", fault.path);
  return {};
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
