// REST configurations that point at the tests' loopback servers.
#pragma once

#include "platform/kube/rest_config.h"
#include "tests/kube/support/https_server.h"
#include "tests/kube/support/test_pki.h"

namespace orx::kubetest {

// Trusts the test CA; no credentials.
inline kube::RESTConfig ConfigFor(const HttpsServer& server) {
  kube::RESTConfig config;
  config.host = server.url();
  config.tls.ca_data = TestPki::Get().ca.cert_pem;
  return config;
}

}  // namespace orx::kubetest
