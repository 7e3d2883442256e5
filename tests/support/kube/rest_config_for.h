// REST and transport configurations that point at the tests' loopback servers.
#pragma once

#include "platform/kube/rest/rest_config.h"
#include "tests/support/kube/https_server.h"
#include "tests/support/kube/test_pki.h"

namespace orx::kubetest {

// Trusts the test CA; no credentials.
inline kube::rest::RESTConfig ConfigFor(const HttpsServer& server) {
  kube::rest::RESTConfig config;
  config.transport.host = server.url();
  config.transport.tls.ca_data = TestPki::Get().ca.cert_pem;
  return config;
}

// The same for the transport's own tests.
inline kube::transport::TransportConfig TransportConfigFor(const HttpsServer& server) {
  return ConfigFor(server).transport;
}

}  // namespace orx::kubetest
