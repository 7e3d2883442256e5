/*
 * Gets a machine's console URL from the cluster by posting a request object that carries a fresh
 * public key and decrypting the answer with the private half. The key search and the discovery
 * fetch start early and overlap other work; both must be joined, through JoinKeyPair and
 * LookUpWatchedResource, before createWebConsoleRequest is called. The name and resource version
 * of the created object then go to waitForWcrStatusChange, which opens the watch through
 * initKubeWatcher and reads events until getWcrStatusObject yields a response and an expiry time.
 * decryptWebConsoleResponse opens that response with the private key of the same pair; no other
 * key fits it.
 */
#include "cmd/plugin/vm/console_request.h"

#include <fmt/format.h>

#include <algorithm>

#include "api/v1alpha2/codec.h"
#include "api/v1alpha2/group_version.h"
#include "cmd/plugin/vm/failure_hint.h"
#include "cmd/plugin/vm/verbosity.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/rsa_oaep.h"
#include "platform/kube/client/resource_query.h"
#include "platform/kube/rest/api_errors.h"
#include "platform/net/dns_name.h"
#include "platform/speedups/rsa_public_der.h"
#include "platform/speedups/two_prime_rsa_key.h"
#include "platform/text/duration.h"
#include "platform/text/json_record.h"
#include "platform/text/quote.h"
#include "platform/text/time.h"
#include "runtime/log/log.h"

namespace orx::vm {

namespace v1alpha2 = api::v1alpha2;

namespace {

// The requests are created, looked up and watched as this resource.
constexpr const char* kRequestResource = "VirtualMachineWebConsoleRequests";

}  // namespace

// The caller owns the returned object and has to keep it alive until JoinKeyPair has taken the key
// out of it.
std::unique_ptr<crypto::BackgroundRsaKey> StartKeyPair() {
  return std::make_unique<crypto::BackgroundRsaKey>(kKeyBits, speedups::GenerateRsaKeyOnTwoThreads);
}

errors::Result<KeyPair> JoinKeyPair(crypto::BackgroundRsaKey& pending) {
  auto key = pending.Take();
  // Starts as a failure only because a result must hold something; both branches below replace it.
  // A failed search and a failed encoding thus leave through the same exit and are logged alike.
  errors::Result<std::string> pem = errors::Fail(errors::Error());
  if (key) {
    log::V(kTraceLevel)->Info(crypto::KeyTimeLine(pending.generation_time()));
    pem = speedups::EncodePublicKeyPem(*key);
  } else {
    pem = errors::Fail(key.error());
  }
  if (!pem) {
    log::V(kFailureDetailLevel)->Error(pem.error(), "Failed to generate RSA keypair");
    return errors::Fail(pem.error());
  }
  log::Info("Successfully generated a public/private key pair");
  log::V(kDetailLevel)->Outputf("Public key: {}", *pem);
  // The private key is moved out only here, after the PEM text has been made from it.
  return KeyPair{std::move(*key), std::move(*pem)};
}

// Returns nothing, so a prefetch that fails is not reported here; LookUpWatchedResource is where a
// look-up error reaches the user.
void StartWatchedResourceLookUp(const ClusterConnection& cluster) { cluster.clientset->discovery().Prefetch(); }

errors::Status LookUpWatchedResource(const ClusterConnection& cluster) {
  // Only success or failure counts here, and the mapping itself is dropped: initKubeWatcher asks
  // for it again through its own query.
  auto mapping = cluster.clientset->discovery().ResourceFor(kRequestResource);
  if (!mapping) {
    return errors::Fail(errors::Wrap(
        fmt::format("unable to look up the resource type {} in the server's discovery documents", kRequestResource),
        mapping.error()));
  }
  return {};
}

errors::Result<v1alpha2::VirtualMachineWebConsoleRequest> createWebConsoleRequest(const RunContext& ctx,
                                                                                  const ClusterConnection& cluster,
                                                                                  const std::string& name,
                                                                                  const std::string& public_key) {
  v1alpha2::VirtualMachineWebConsoleRequest request;
  // The server appends a random suffix to this prefix, so repeated runs for one machine do not
  // collide: "web-1" is sent as "web-1-" and may come back as "web-1-x7k2p". The final name is
  // known only from the server's reply.
  request.metadata.generate_name = name + "-";
  // The same namespace goes into the URL path below; the API server refuses an object whose
  // namespace differs from the path's.
  request.metadata.namespace_ = cluster.namespace_name;
  request.spec.name = name;
  request.spec.public_key = public_key;
  // Encoding these records cannot fail, so there is no marshal error to report here.
  auto body = v1alpha2::Encode(request);

  auto result = cluster.clientset->rest()
                    .Post()
                    .AbsPath({fmt::format("/apis/{}", v1alpha2::vmAPIGroup), v1alpha2::kVersion})
                    .Namespace(cluster.namespace_name)
                    .Resource(kRequestResource)
                    .Body(std::move(body))
                    .Do();
  if (result.error) {
    errors::Error chosen("Failed to create WebConsoleRequest resource\n");
    // The body is searched before the status is looked at, so a 403 that carries this phrase is
    // reported as the disabled feature and not as a missing permission. A failure that is neither
    // keeps the general message.
    if (result.body.find("web console feature not enabled") != std::string::npos) {
      chosen = errors::Error("web console feature not enabled");
    } else if (kube::rest::IsForbidden(*result.error)) {
      chosen = errors::Error("Edit/Owner permission to the VM's namespace is required");
    }
    log::V(kFailureDetailLevel)
        ->Error(chosen, "Error in creating WebConsoleRequest.", {"Response from API-Server:%s", result.body});
    // The user gets the chosen message with a hint; the server's raw body goes only to the failure
    // detail log above.
    return errors::Fail(chosen.WithHint(RequestFailureHint(ctx, cluster, result)));
  }
  log::Outputf("Successfully posted a new WebConsoleRequest resource in K8s cluster");
  auto created = v1alpha2::Decode<v1alpha2::VirtualMachineWebConsoleRequest>(result.body);
  if (!created) {
    log::V(kFailureDetailLevel)
        ->Error(created.error(), fmt::format("Failed to unmarshal JSON: {}", text::Printable(result.body)));
    return errors::Fail(created.error());
  }
  // The name is printed and watched for: only an object name may go there.
  if (!net::IsDns1123Subdomain(created->metadata.name)) {
    return errors::Fail(fmt::format("the server named the new WebConsoleRequest {}, which is not a valid object name",
                                    text::Quote(created->metadata.name)));
  }
  return *created;
}

errors::Result<std::unique_ptr<kube::rest::Watch>> initKubeWatcher(const ClusterConnection& cluster,
                                                                   const std::string& name,
                                                                   const std::string& resource_version,
                                                                   kube::rest::Watch::Clock::time_point deadline) {
  kube::client::ResourceQuery query(*cluster.clientset);
  query.Namespace(cluster.namespace_name).ResourceType(kRequestResource).Name(name);
  // Resolved before the watch is opened, so that an unknown resource type is logged and returned
  // as such and no watch is sent for it.
  if (auto mapping = query.Mapping(); !mapping) {
    log::V(kFailureDetailLevel)->Error(mapping.error(), "Failed to initialize the watcher");
    return errors::Fail(mapping.error());
  }
  log::V(kDetailLevel)
      ->Outputf("Watching WebConsoleRequest {} from resource version {}", name, text::Printable(resource_version));
  // At least a millisecond: no limit at all is written as zero.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - kube::rest::Watch::Clock::now());
  // Rounding up turns 0.3 ms left into 1 ms. A deadline already passed gives zero or less, which
  // the maximum also lifts to 1 ms, so the watch is never sent without a limit.
  return query.Watch(resource_version, std::max(left, std::chrono::milliseconds(1)));
}

errors::Result<v1alpha2::VirtualMachineWebConsoleRequestStatus> waitForWcrStatusChange(
    const ClusterConnection& cluster, std::chrono::milliseconds limit, const std::string& name,
    const std::string& resource_version) {
  using Clock = kube::rest::Watch::Clock;
  // The wait starts as the watch is asked for: a server that spreads the watch's headers over
  // minutes is inside it too.
  const auto sent = Clock::now();
  // One deadline covers opening the watch and all events after it. With a limit of 120 s and 5 s
  // spent on opening, 115 s remain for events, and an event that arrives does not extend them.
  const auto deadline = text::DeadlineAfter(sent, limit);
  auto timed_out = [&] {
    return errors::Fail(errors::Error(fmt::format("timed out waiting for WebConsoleRequest {} to be processed", name))
                            .WithHint(WaitTimeoutHint(cluster.namespace_name, name, limit)));
  };
  auto watch = initKubeWatcher(cluster, name, resource_version, deadline);
  if (!watch) {
    log::V(kFailureDetailLevel)->Error(watch.error(), "Failed to initialize watcher");
    // Checked before the cause: opening is bounded by the same deadline, so a failure after it
    // counts as the timeout, whatever error the transport gave.
    if (Clock::now() >= deadline) return timed_out();
    if (kube::rest::IsForbidden(watch.error())) {
      return errors::Fail(watch.error().WithHint(RefusalHint(watch.error().message(), cluster.namespace_name)));
    }
    return errors::Fail(watch.error());
  }
  // Declared after the watch and so destroyed before it: Stop runs while the watch object still
  // exists, on each return from the loop.
  struct StopOnExit {
    kube::rest::Watch* w;
    ~StopOnExit() { w->Stop(); }
  } stop_on_exit{watch->get()};

  for (;;) {
    auto next = (*watch)->Next(deadline);
    // The stream itself is cut at the deadline too; whichever comes first, the wait has timed out.
    if (next.outcome == kube::rest::Watch::Outcome::kTimeout ||
        (next.outcome == kube::rest::Watch::Outcome::kClosed && Clock::now() >= deadline)) {
      return timed_out();
    }
    if (next.outcome == kube::rest::Watch::Outcome::kClosed) {
      // No event can come after the stream ended: say so now rather than sit out the time limit.
      std::string ended = fmt::format("the watch of WebConsoleRequest {} ended before it was processed", name);
      // The server and the transport end a request at --request-timeout, the watch as well.
      const auto request_timeout = cluster.clientset->config().transport.request_timeout;
      // Zero means that no request timeout is set. With --request-timeout 30s and a limit of 120
      // s, a stream that closes at 30 s is put down to the flag, while one that closes at 10 s
      // gets the plain message.
      if (request_timeout.count() > 0 && Clock::now() - sent >= request_timeout) {
        return errors::Fail(
            errors::Error(ended + fmt::format(": --request-timeout {} ended it", text::FormatDuration(request_timeout)))
                .WithHint(RequestTimeoutEndedWatchHint(request_timeout, limit)));
      }
      return errors::Fail(ended);
    }
    const auto& event = next.event;
    log::V(kDetailLevel)->Outputf("Received a watch event of type:{}", event.type);
    // An event type not named in this chain, such as ADDED, is only logged, and the loop waits for
    // the next one.
    if (event.type == "MODIFIED") {
      auto object = kube::rest::ObjectToMap(event);
      if (!object) {
        log::V(kFailureDetailLevel)->Error(object.error(), "Failed to unmarshal JSON: map[]");
        return errors::Fail(object.error());
      }
      auto status = getWcrStatusObject(*object);
      log::V(kDetailLevel)
          ->Outputf("Received WebConsoleRequestStatus from watch: {}", text::Printable(v1alpha2::Encode(status)));
      // An unusable status comes back empty and fails this test just like a half-filled one, so a
      // bad status does not end the wait; a later event may bring a complete one. The proxy
      // address is not required.
      if (!status.response.empty() && status.expiry_time) return status;
      log::Info("Either response or expiryTime is not set yet, continue watching...");
    } else if (event.type == "ERROR") {
      return errors::Fail(fmt::format("failed to watch WebConsoleRequest {}", name));
    } else if (event.type == "DELETED") {
      return errors::Fail(fmt::format("WebConsoleRequest {} is deleted before getting the status change", name));
    }
  }
}

v1alpha2::VirtualMachineWebConsoleRequestStatus getWcrStatusObject(const nlohmann::json& object) {
  auto member = object.find("status");
  // A status that is not an object, such as "done", is treated like a missing one.
  if (member == object.end() || !member->is_object()) {
    log::V(kDetailLevel)->Outputf("status field is not set in the given WebConsoleRequest object");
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
  // Text that is no time, such as "soon", ends here as an error. An expiry of another JSON type,
  // such as 1700000000, counts as not set and reaches the last message below.
  if (fault.kind == text::JsonFault::Kind::kBadValue) {  // only the expiry time is parsed
    log::V(kFailureDetailLevel)->Error(errors::Error(fault.cause), "Failed to parse expiryTime field");
    return {};
  }
  if (fault.path == "proxyAddr") {
    // The one member the answer can do without; read last, so the other two are in.
    log::V(kDetailLevel)->Outputf("proxyAddr field is not set in the given WebConsoleRequest object, continuing");
    return status;
  }
  log::V(kDetailLevel)->Outputf("{} field is not set in the given WebConsoleRequest object", fault.path);
  // Members already read are dropped: a response with a null expiry time yields an empty status,
  // not half of one.
  return {};
}

errors::Result<net::Url> decryptWebConsoleResponse(const std::string& response, const crypto::PrivateKey& key) {
  auto ciphertext = crypto::Base64Decode(response);
  if (!ciphertext) {
    log::V(kFailureDetailLevel)->Error(ciphertext.error(), "Failed to base64 decode the response");
    return errors::Fail(ciphertext.error());
  }
  // With a 2048-bit key and SHA-512, one OAEP block is 256 bytes and carries at most 256 - 2 * 64
  // - 2 = 126 bytes of text, which bounds the length of a URL sealed in one block.
  auto plaintext = crypto::OaepSha512Decrypt(key, *ciphertext);
  if (!plaintext) {
    log::V(kFailureDetailLevel)->Error(plaintext.error(), "Failed to decrypt the response");
    return errors::Fail(plaintext.error());
  }
  log::V(kDetailLevel)->Outputf("Successfully decrypted the web console response");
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
