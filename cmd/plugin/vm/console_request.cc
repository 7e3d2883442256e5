#include "cmd/plugin/vm/console_request.h"

#include <fmt/format.h>

#include "api/v1alpha2/codec.h"
#include "api/v1alpha2/group_version.h"
#include "cmd/plugin/vm/failure_hint.h"
#include "platform/kube/rest/api_errors.h"
#include "platform/net/dns_name.h"
#include "platform/speedups/rsa_public_der.h"
#include "platform/speedups/two_prime_rsa_key.h"
#include "platform/text/quote.h"
#include "runtime/log/log.h"

namespace orx::vm {

namespace v1alpha2 = api::v1alpha2;

std::unique_ptr<crypto::BackgroundRsaKey> StartKeyPair() {
  return std::make_unique<crypto::BackgroundRsaKey>(kKeyBits, speedups::GenerateRsaKeyOnTwoThreads);
}

errors::Result<KeyPair> JoinKeyPair(crypto::BackgroundRsaKey& pending) {
  auto key = pending.Take();
  errors::Result<std::string> pem = errors::Fail(errors::Error());
  if (key) {
    log::V(kTraceLevel)->Info(crypto::KeyTimeLine(pending.generation_time()));
    pem = speedups::EncodePublicKeyPem(*key);
  } else {
    pem = errors::Fail(key.error());
  }
  if (!pem) {
    log::V(4)->Error(pem.error(), "Failed to generate RSA keypair");
    return errors::Fail(pem.error());
  }
  log::Info("Successfully generated a public/private key pair");
  log::V(5)->Outputf("Public key: {}", *pem);
  return KeyPair{std::move(*key), std::move(*pem)};
}

errors::Result<v1alpha2::VirtualMachineWebConsoleRequest> createWebConsoleRequest(const RunContext& ctx,
                                                                                  const ClusterConnection& cluster,
                                                                                  const std::string& name,
                                                                                  const std::string& public_key) {
  v1alpha2::VirtualMachineWebConsoleRequest request;
  request.metadata.generate_name = name + "-";
  request.metadata.namespace_ = cluster.namespace_name;
  request.spec.name = name;
  request.spec.public_key = public_key;
  // Encoding these records cannot fail, so there is no marshal error to report here.
  auto body = v1alpha2::Encode(request);

  auto result = cluster.clientset->rest()
                    .Post()
                    .AbsPath({fmt::format("/apis/{}", v1alpha2::vmAPIGroup), v1alpha2::kVersion})
                    .Namespace(cluster.namespace_name)
                    .Resource("VirtualMachineWebConsoleRequests")
                    .Body(std::move(body))
                    .Do();
  if (result.error) {
    errors::Error chosen("Failed to create WebConsoleRequest resource\n");
    if (result.body.find("web console feature not enabled") != std::string::npos) {
      chosen = errors::Error("web console feature not enabled");
    } else if (kube::rest::IsForbidden(*result.error)) {
      chosen = errors::Error("Edit/Owner permission to the VM's namespace is required");
    }
    log::V(4)->Error(chosen, "Error in creating WebConsoleRequest.", {"Response from API-Server:%s", result.body});
    return errors::Fail(chosen.WithHint(RequestFailureHint(ctx, cluster, result)));
  }
  log::Outputf("Successfully posted a new WebConsoleRequest resource in K8s cluster");
  auto created = v1alpha2::Decode<v1alpha2::VirtualMachineWebConsoleRequest>(result.body);
  if (!created) {
    log::V(4)->Error(created.error(), fmt::format("Failed to unmarshal JSON: {}", text::Printable(result.body)));
    return errors::Fail(created.error());
  }
  // The name is printed and watched for: only an object name may go there.
  if (!net::IsDns1123Subdomain(created->metadata.name)) {
    return errors::Fail(fmt::format("the server named the new WebConsoleRequest {}, which is not a valid object name",
                                    text::Quote(created->metadata.name)));
  }
  return *created;
}

}  // namespace orx::vm
