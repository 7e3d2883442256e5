// REST configurations that point at the tests' loopback servers.
#pragma once

#include "platform/kube/transport/rest_config.h"
#include "tests/support/kube/https_server.h"
#include "tests/support/kube/test_pki.h"

namespace orx::kubetest {

// Trusts the test CA; no credentials.
inline kube::transport::RESTConfig ConfigFor(const HttpsServer& server) {
  kube::transport::RESTConfig config;
  config.host = server.url();
  config.tls.ca_data = TestPki::Get().ca.cert_pem;
  return config;
}

}  // namespace orx::kubetest
