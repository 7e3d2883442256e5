// Throwaway certificates for loopback TLS servers: a CA, a server certificate it signs (for
// 127.0.0.1, ::1, localhost and kube.test), a client certificate, and an unrelated CA.
#pragma once

#include <string>

namespace orx::kubetest {

struct TestCert {
  std::string cert_pem;
  std::string key_pem;
};

struct TestPki {
  TestCert ca;
  TestCert server;
  TestCert client;  // CN=test-user, signed by `ca`
  TestCert other_ca;
  TestCert other_client;  // signed by `other_ca`

  // Made once per test program.
  static const TestPki& Get();
};

}  // namespace orx::kubetest
