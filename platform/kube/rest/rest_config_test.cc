/*
 * Runs a table of hosts and TLS settings through ServerBaseURL and compares the text. A host with
 * its own scheme keeps it even when CA data is set; a bare one gets https if CA data, certificate
 * data or the insecure flag is present, and http otherwise. Trailing slashes go, a path prefix
 * stays.
 */
#include "platform/kube/rest/rest_config.h"

#include <gtest/gtest.h>

namespace orx::kube::rest {
namespace {

TEST(RESTConfigTransport, BaseURLGetsASchemeFromTheTLSSettings) {
  struct Case {
    const char* host;
    const char* ca_data;
    const char* cert_data;
    bool insecure;
    const char* want;
  } cases[] = {
      {"https://10.0.0.1:6443/", "", "", false, "https://10.0.0.1:6443"},
      {"http://h//", "ca", "", false, "http://h"},
      {"10.0.0.1:6443", "", "", false, "http://10.0.0.1:6443"},
      {"10.0.0.1:6443", "ca", "", false, "https://10.0.0.1:6443"},
      {"10.0.0.1:6443", "", "cert", false, "https://10.0.0.1:6443"},
      {"10.0.0.1:6443", "", "", true, "https://10.0.0.1:6443"},
      {"h/prefix/", "", "", false, "http://h/prefix"},
  };
  for (const auto& c : cases) {
    RESTConfig config;
    config.transport.host = c.host;
    config.transport.tls.ca_data = c.ca_data;
    config.transport.tls.cert_data = c.cert_data;
    config.transport.tls.insecure = c.insecure;
    EXPECT_EQ(ServerBaseURL(config), c.want) << c.host;
  }
}

}  // namespace
}  // namespace orx::kube::rest
