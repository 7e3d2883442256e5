// The REST client against loopback HTTPS servers: TLS trust, credentials, proxies, one connection
// for many requests, and what the server's faults turn into.
#include "platform/kube/transport/transport.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "platform/crypto/base64.h"
#include "platform/kube/client/clientset.h"
#include "platform/kube/rest/api_errors.h"
#include "platform/kube/rest/rest_client.h"
#include "platform/kube/transport/transport_cache.h"
#include "tests/support/kube/raw_server.h"
#include "tests/support/kube/rest_config_for.h"
#include "tests/support/temp_dir.h"

namespace orx::kube::transport {
namespace {

using kubetest::HttpsServer;
using kubetest::TestPki;
using kubetest::TransportConfigFor;

rest::RESTClient ClientFor(const TransportConfig& config,
                           const boundary::Environment& env = boundary::Environment::FromMap({{"PATH",
                                                                                               "/usr/bin:/bin"}})) {
  auto transport = Transport::New(config, env);
  EXPECT_TRUE(transport) << transport.error().message();
  return rest::RESTClient(*transport);
}

class TransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.routes().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("{\"ok\":true}", "application/json");
    });
    server_.routes().Post(R"(/apis/vm\.orx\.dev/v1alpha2/namespaces/team/virtualmachinewebconsolerequests)",
                          [](const httplib::Request& req, httplib::Response& res) {
                            res.status = 201;
                            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "application/json");
                          });
    server_.routes().Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content(req.has_param("body") ? req.get_param_value("body") : "",
                      req.has_param("type") ? req.get_param_value("type") : "application/json");
    });
    server_.Start();
  }
  HttpsServer server_{HttpsServer::Options{.request_client_cert = true}};
};

TEST_F(TransportTest, VerifiesTheServerAgainstTheConfiguredCA) {
  auto ok = ClientFor(TransportConfigFor(server_)).Get().AbsPath({"/ok"}).Do();
  ASSERT_TRUE(ok.ok()) << ok.error->message();
  EXPECT_EQ(ok.body, "{\"ok\":true}");
  EXPECT_EQ(ok.status_code, 200);

  TransportConfig other = TransportConfigFor(server_);
  other.tls.ca_data = TestPki::Get().other_ca.cert_pem;
  auto refused = ClientFor(other).Get().AbsPath({"/ok"}).Do();
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error->message().starts_with(fmt::format("Get \"{}/ok\": ", server_.url())))
      << refused.error->message();
  EXPECT_EQ(refused.status_code, 0);

  TransportConfig system_roots = TransportConfigFor(server_);
  system_roots.tls.ca_data.clear();
  EXPECT_FALSE(ClientFor(system_roots).Get().AbsPath({"/ok"}).Do().ok());

  TransportConfig insecure = TransportConfigFor(server_);
  insecure.tls.ca_data.clear();
  insecure.tls.insecure = true;
  EXPECT_TRUE(ClientFor(insecure).Get().AbsPath({"/ok"}).Do().ok());
}

TEST_F(TransportTest, TLSServerNameIsUsedForVerificationButNotForTheHostHeader) {
  TransportConfig named = TransportConfigFor(server_);
  named.tls.server_name = "kube.test";
  auto ok = ClientFor(named).Get().AbsPath({"/ok"}).Do();
  ASSERT_TRUE(ok.ok()) << ok.error->message();
  EXPECT_EQ(server_.requests().back().Header("Host"), fmt::format("127.0.0.1:{}", server_.port()));
  // The address alone would verify; a name the certificate lacks must not.
  named.tls.server_name = "elsewhere.test";
  auto refused = ClientFor(named).Get().AbsPath({"/ok"}).Do();
  EXPECT_FALSE(refused.ok());
}

TEST_F(TransportTest, SendsCredentialsImpersonationAndUserAgent) {
  TransportConfig config = TransportConfigFor(server_);
  config.bearer_token = "static-token";
  config.impersonate = {"alice", "1000", {"devs", "ops"}, {{"reason/why", {"audit"}}}};
  config.user_agent = "vm/v1.2.3 (linux/amd64)";
  ASSERT_TRUE(ClientFor(config).Get().AbsPath({"/ok"}).Do().ok());
  auto seen = server_.requests().back();
  EXPECT_EQ(seen.Header("Authorization"), "Bearer static-token");
  EXPECT_EQ(seen.Header("Impersonate-User"), "alice");
  EXPECT_EQ(seen.Header("Impersonate-Uid"), "1000");
  EXPECT_EQ(seen.headers.count("Impersonate-Group"), 2u);
  EXPECT_EQ(seen.Header("Impersonate-Extra-reason%2Fwhy"), "audit");
  EXPECT_EQ(seen.Header("User-Agent"), "vm/v1.2.3 (linux/amd64)");
  EXPECT_EQ(seen.client_cn, "");

  TransportConfig basic = TransportConfigFor(server_);
  basic.username = "admin";
  basic.password = "pa:ss";
  ASSERT_TRUE(ClientFor(basic).Get().AbsPath({"/ok"}).Do().ok());
  EXPECT_EQ(server_.requests().back().Header("Authorization"), "Basic " + crypto::Base64Encode("admin:pa:ss"));

  TransportConfig cert = TransportConfigFor(server_);
  cert.tls.cert_data = TestPki::Get().client.cert_pem;
  cert.tls.key_data = TestPki::Get().client.key_pem;
  ASSERT_TRUE(ClientFor(cert).Get().AbsPath({"/ok"}).Do().ok());
  EXPECT_EQ(server_.requests().back().client_cn, "test-user");
  EXPECT_EQ(server_.requests().back().Header("Authorization"), "");
}

TEST_F(TransportTest, TokenFileIsReadForEachRequest) {
  testsupport::TempDir dir("kube-token-test");
  testsupport::WriteFile(dir.Join("token"), "first\n");
  TransportConfig config = TransportConfigFor(server_);
  config.bearer_token = "first";
  config.bearer_token_file = dir.Join("token");
  rest::RESTClient client = ClientFor(config);
  ASSERT_TRUE(client.Get().AbsPath({"/ok"}).Do().ok());
  EXPECT_EQ(server_.requests().back().Header("Authorization"), "Bearer first");
  testsupport::WriteFile(dir.Join("token"), "rotated\n");
  ASSERT_TRUE(client.Get().AbsPath({"/ok"}).Do().ok());
  EXPECT_EQ(server_.requests().back().Header("Authorization"), "Bearer rotated");
  // A file that vanished for a moment does not break the client.
  std::remove(dir.Join("token").c_str());
  ASSERT_TRUE(client.Get().AbsPath({"/ok"}).Do().ok());
  EXPECT_EQ(server_.requests().back().Header("Authorization"), "Bearer rotated");
}

TEST_F(TransportTest, ExecPluginCredentialIsRefreshedAfterA401) {
  testsupport::TempDir dir("kube-exec-401");
  std::string script = dir.Join("plugin");
  testsupport::WriteFile(script, fmt::format(R"(#!/bin/sh
echo x >> {0}/runs
n=$(wc -l < {0}/runs)
echo '{{"apiVersion":"client.authentication.k8s.io/v1","kind":"ExecCredential","status":{{"token":"token-'$n'"}}}}'
)",
                                             dir.path()));
  ::chmod(script.c_str(), 0755);
  server_.routes().Get("/who", [](const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Authorization") != "Bearer token-2") res.status = 401;
  });
  TransportConfig config = TransportConfigFor(server_);
  ExecProvider plugin;
  plugin.command = script;
  plugin.api_version = "client.authentication.k8s.io/v1";
  plugin.interactive_mode = "Never";
  config.exec = plugin;
  rest::RESTClient client = ClientFor(config);
  auto first = client.Get().AbsPath({"/who"}).Do();
  ASSERT_FALSE(first.ok());
  EXPECT_TRUE(rest::IsUnauthorized(*first.error));
  EXPECT_TRUE(client.Get().AbsPath({"/who"}).Do().ok());
  EXPECT_TRUE(client.Get().AbsPath({"/who"}).Do().ok());
  EXPECT_EQ(testsupport::ReadFile(dir.Join("runs")), "x\nx\n");
}

TEST_F(TransportTest, OneConnectionCarriesEveryRequest) {
  auto transport = *Transport::New(TransportConfigFor(server_), boundary::Environment::FromMap({}));
  rest::RESTClient client(transport);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(client.Get().AbsPath({"/ok"}).Do().ok());
  ASSERT_TRUE(client.Post()
                  .AbsPath({"/apis/vm.orx.dev", "v1alpha2"})
                  .Namespace("team")
                  .Resource("VirtualMachineWebConsoleRequests")
                  .Body("{}")
                  .Do()
                  .ok());
  EXPECT_FALSE(client.Get().AbsPath({"/status/404"}).Do().ok());
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 5u);
  for (const auto& r : requests) EXPECT_EQ(r.remote_port, requests.front().remote_port) << r.target;
  EXPECT_EQ(transport->connections_opened(), 1);
  // Clients made from an equal configuration share the Transport, and so the connection.
  auto a = *client::Clientset::New(kubetest::ConfigFor(server_), boundary::Environment::FromMap({}));
  auto b = *client::Clientset::New(kubetest::ConfigFor(server_), boundary::Environment::FromMap({}));
  EXPECT_EQ(a->rest().transport(), b->rest().transport());
}

// Requests sent ahead are on the wire together and are collected whenever the caller likes; one
// that is dropped leaves the others and the connections in order.
TEST(TransportSendAhead, RequestsTravelTogetherAndAreCollectedLater) {
  HttpsServer server;
  std::atomic<int> at_once{0}, most{0};
  server.routes().Get("/slow", [&](const httplib::Request& req, httplib::Response& res) {
    int now = ++at_once;
    for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    --at_once;
    res.set_content(req.get_param_value("id"), "text/plain");
  });
  server.routes().Get("/ok",
                      [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  server.Start();
  auto transport = *Transport::New(TransportConfigFor(server), boundary::Environment::FromMap({}));
  rest::RESTClient client(transport);
  std::vector<rest::PendingResult> sent;
  for (int i = 0; i < 3; ++i) sent.push_back(client.Get().AbsPath({"/slow"}).Param("id", std::to_string(i)).Send());
  sent.erase(sent.begin() + 1);
  std::vector<PendingRequest*> waiting = {sent[0].in_flight(), sent[1].in_flight()};
  transport->WaitForAny(waiting);
  EXPECT_TRUE(sent[0].answered() || sent[1].answered());
  auto first = sent[0].Wait();
  auto third = sent[1].Wait();
  ASSERT_TRUE(first.ok()) << first.error->message();
  ASSERT_TRUE(third.ok()) << third.error->message();
  EXPECT_EQ(first.body, "0");
  EXPECT_EQ(third.body, "2");
  EXPECT_EQ(third.content_type, "text/plain");
  EXPECT_GE(most.load(), 2);
  auto again = sent[0].Wait();
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error->message(), "the result was collected already");
  EXPECT_TRUE(client.Get().AbsPath({"/ok"}).Do().ok());
  EXPECT_LE(transport->connections_opened(), 3);
  // One that cannot be sent is answered at once, with the reason.
  auto bad = client.Get().AbsPath({"/ok"}).Name("..").Send();
  EXPECT_TRUE(bad.answered());
  EXPECT_FALSE(bad.Wait().ok());
}

// A connection opened while another is busy resumes that one's TLS session instead of a whole
// handshake, as many connections of a run over HTTP/1.1 do.
TEST(TransportSendAhead, AnotherConnectionResumesTheTLSSession) {
  HttpsServer server;
  server.routes().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    res.set_content("{}", "application/json");
  });
  server.Start();
  auto transport = *Transport::New(TransportConfigFor(server), boundary::Environment::FromMap({}));
  rest::RESTClient client(transport);
  ASSERT_TRUE(client.Get().AbsPath({"/slow"}).Do().ok());
  auto both = std::vector<rest::PendingResult>{};
  for (int i = 0; i < 2; ++i) both.push_back(client.Get().AbsPath({"/slow"}).Send());
  for (auto& p : both) ASSERT_TRUE(p.Wait().ok());
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_FALSE(requests[0].resumed_tls);
  std::set<int> ports;
  for (const auto& r : requests) ports.insert(r.remote_port);
  ASSERT_EQ(ports.size(), 2u);
  const auto& second = requests[1].remote_port == requests[0].remote_port ? requests[2] : requests[1];
  EXPECT_TRUE(second.resumed_tls);
}

TEST(TransportCache, ConfigurationsThatDifferOnlyInBinaryBytesGetTheirOwnTransport) {
  const auto env = boundary::Environment::FromMap({});
  TransportConfig a;
  a.host = "https://127.0.0.1:1";
  a.tls.ca_data = "\xff\x01";  // not UTF-8, like the bytes of a DER certificate
  TransportConfig b = a;
  b.tls.ca_data = "\xfe\x01";
  TransportConfig c = a;
  c.tls.key_data = std::string("\xff", 1);
  auto first = SharedTransport(a, env), again = SharedTransport(a, env);
  auto other_ca = SharedTransport(b, env), other_key = SharedTransport(c, env);
  ASSERT_TRUE(first && again && other_ca && other_key);
  EXPECT_EQ(*first, *again);
  EXPECT_NE(*first, *other_ca);
  EXPECT_NE(*first, *other_key);
}

TEST_F(TransportTest, PostsTheBodyAsItIsOnTheLowerCasedResource) {
  std::string body = R"({"kind":"VirtualMachineWebConsoleRequest","spec":{"name":"vm-1"}})";
  auto result = ClientFor(TransportConfigFor(server_))
                    .Post()
                    .AbsPath({"/apis/vm.orx.dev", "v1alpha2"})
                    .Namespace("team")
                    .Resource("VirtualMachineWebConsoleRequests")
                    .Body(body)
                    .Do();
  ASSERT_TRUE(result.ok()) << result.error->message();
  EXPECT_EQ(result.status_code, 201);
  EXPECT_EQ(result.body, "application/json|" + body);
}

TEST_F(TransportTest, ErrorsKeepTheBodyAndTheStatus) {
  rest::RESTClient client = ClientFor(TransportConfigFor(server_));
  std::string status =
      R"({"kind":"Status","apiVersion":"v1","status":"Failure","message":"web console feature not enabled","code":403})";
  auto forbidden = client.Get().AbsPath({"/status/403"}).Param("body", status).Do();
  ASSERT_FALSE(forbidden.ok());
  EXPECT_TRUE(rest::IsForbidden(*forbidden.error));
  EXPECT_EQ(forbidden.error->message(), "web console feature not enabled");
  EXPECT_EQ(forbidden.body, status);
  EXPECT_EQ(forbidden.status_code, 403);
  auto missing = client.Get().AbsPath({"/status/404"}).Param("body", "<html/>").Param("type", "text/html").Do();
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(rest::IsNotFound(*missing.error));
  EXPECT_EQ(missing.error->message(), "the server could not find the requested resource");
  EXPECT_EQ(missing.body, "<html/>");
}

TEST_F(TransportTest, BadNamesAreRefusedBeforeAnythingIsSent) {
  rest::RESTClient client = ClientFor(TransportConfigFor(server_));
  for (const char* name : {".", "..", "a/b", "a%2Fb"}) {
    auto result = client.Get()
                      .AbsPath({"/apis/vm.orx.dev", "v1alpha2"})
                      .Namespace("team")
                      .Resource("virtualmachines")
                      .Name(name)
                      .Do();
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error->message().starts_with("resource name may not")) << result.error->message();
  }
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(TransportTest, ClusterProxyTunnelsTheConnection) {
  kubetest::ConnectProxy proxy;
  TransportConfig config = TransportConfigFor(server_);
  config.bearer_token = "through-proxy";
  config.proxy_url = "http://puser:ppass@127.0.0.1:" + std::to_string(proxy.port());
  // A kubeconfig's proxy-url holds whatever NO_PROXY says, as in the standard client.
  ::setenv("NO_PROXY", "*", 1);
  auto result = ClientFor(config).Get().AbsPath({"/ok"}).Do();
  ::unsetenv("NO_PROXY");
  ASSERT_TRUE(result.ok()) << result.error->message();
  ASSERT_EQ(proxy.targets().size(), 1u);
  EXPECT_EQ(proxy.targets()[0], fmt::format("127.0.0.1:{}", server_.port()));
  EXPECT_EQ(proxy.authorizations()[0], "Basic " + crypto::Base64Encode("puser:ppass"));
  // The tunnel carries TLS end to end: the token reaches the server, never the proxy.
  EXPECT_EQ(server_.requests().back().Header("Authorization"), "Bearer through-proxy");
  EXPECT_EQ(proxy.heads()[0].find("through-proxy"), std::string::npos) << proxy.heads()[0];
}

TEST_F(TransportTest, ProxyFailuresNeverShowItsPassword) {
  kubetest::RawServer refusing("HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n");
  TransportConfig config = TransportConfigFor(server_);
  config.proxy_url = "http://puser:s3cret@127.0.0.1:" + std::to_string(refusing.port());
  auto result = ClientFor(config).Get().AbsPath({"/ok"}).Do();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error->message().find("s3cret"), std::string::npos) << result.error->message();
  config.host = "https://user:s3cret@127.0.0.1:1";
  config.proxy_url.clear();
  auto direct = ClientFor(config).Get().AbsPath({"/ok"}).Do();
  ASSERT_FALSE(direct.ok());
  EXPECT_TRUE(direct.error->message().starts_with("Get \"https://xxxxx@127.0.0.1:1/ok\": ")) << direct.error->message();
}

struct FaultCase {
  const char* name;
  const char* reply;
  const char* want;
};

TEST(TransportFaults, GarbageAndTruncatedAnswersAreClearErrors) {
  FaultCase cases[] = {
      {"garbage", "\x01\x02 this is not HTTP\r\n\r\n", "the server's answer is not HTTP"},
      {"bad status line", "HTTP/1.1 abc\r\n\r\n", "the server's answer is not HTTP"},
      {"truncated length",
       "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"kind\":", "unexpected end of the response"},
      {"truncated chunks",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n{\"kind\":", "unexpected end of the response"},
      {"bad chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "the response could not be read"},
      {"closed", "", "the server closed the connection without answering"},
  };
  for (const auto& c : cases) {
    kubetest::RawServer server(c.reply);
    TransportConfig config;
    config.host = server.url();
    auto result = ClientFor(config).Get().AbsPath({"/api"}).Do();
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_NE(result.error->message().find(c.want), std::string::npos) << c.name << ": " << result.error->message();
  }
}

TEST(TransportFaults, ConnectionRefusedNamesMethodURLAndCause) {
  int port;
  {
    kubetest::RawServer gone("");
    port = gone.port();
  }
  TransportConfig config;
  config.host = "http://127.0.0.1:" + std::to_string(port);
  auto result = ClientFor(config).Post().AbsPath({"/api"}).Body("{}").Do();
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error->message().starts_with(fmt::format("Post \"http://127.0.0.1:{}/api\": ", port)))
      << result.error->message();
  EXPECT_NE(result.error->message().find("onnect"), std::string::npos) << result.error->message();
}

TEST(TransportFaults, UnusableServerAddressesAreErrors) {
  TransportConfig config;
  config.host = "ftp://h:21";
  EXPECT_FALSE(Transport::New(config, boundary::Environment::FromMap({})));
  config.host = "https://";
  EXPECT_FALSE(Transport::New(config, boundary::Environment::FromMap({})));
  // Paths go after the address: after a query or a fragment they would go elsewhere.
  for (auto [host, part] : {std::pair{"https://h:1/#frag", "fragment"},
                            {"https://h:1/?a=b", "query"},
                            {"https://h:1/prefix?", "query"},
                            {"https://u:secret@h:1/#", "fragment"}}) {
    config.host = host;
    auto refused = Transport::New(config, boundary::Environment::FromMap({}));
    ASSERT_FALSE(refused) << host;
    EXPECT_NE(refused.error().message().find(std::string("has a ") + part + ";"), std::string::npos)
        << refused.error().message();
    EXPECT_EQ(refused.error().message().find("secret"), std::string::npos) << refused.error().message();
  }
}

// Refusals with Retry-After: which are sent again, and how often. Every answer here refuses, so
// the count of requests shows the decision.
TEST(TransportRetries, OnlyRefusalsWithAWaitInSecondsAndSafeToRepeatAreSentAgain) {
  HttpsServer server;
  auto answer = [](const httplib::Request& req, httplib::Response& res) {
    res.status = std::stoi(req.get_param_value("status"));
    if (req.has_param("wait")) res.set_header("Retry-After", req.get_param_value("wait"));
    res.set_content("{}", "application/json");
  };
  server.routes().Get("/refuse", answer);
  server.routes().Post("/refuse", answer);
  server.Start();
  struct Case {
    std::string method, status;
    std::optional<std::string> wait;  // Retry-After
    long sent;
  } cases[] = {
      {"GET", "429", "0", 1 + kMaxRetries},
      {"GET", "503", "0", 1 + kMaxRetries},
      {"POST", "429", "0", 1 + kMaxRetries},
      {"POST", "503", "0", 1},  // may have been processed
      {"POST", "500", "0", 1},
      {"GET", "429", std::nullopt, 1},
      {"GET", "500", std::nullopt, 1},
      {"GET", "429", "Wed, 21 Oct 2015 07:28:00 GMT", 1},
      {"GET", "429", "-1", 1},
      {"GET", "429", "1.5", 1},
      {"GET", "404", "0", 1},
      {"GET", "429", "11", 1},  // longer than any wait made
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.status + " " + c.wait.value_or("-"));
    std::string id = std::to_string(n++);
    std::vector<std::string> notices;
    TransportConfig config = TransportConfigFor(server);
    config.hooks = std::make_shared<const TransportHooks>(
        TransportHooks{.retry_notice = [&](std::string_view m) { notices.emplace_back(m); }, .request_trace = {}});
    auto client = ClientFor(config);
    auto request = client.Verb(c.method);
    request.AbsPath({"/refuse"}).Param("case", id).Param("status", c.status);
    if (c.wait) request.Param("wait", *c.wait);
    EXPECT_FALSE(request.Do().ok());
    long sent = 0;
    for (const auto& r : server.requests()) sent += r.target.starts_with("/refuse?case=" + id + "&");
    EXPECT_EQ(sent, c.sent);
    // A notice for each wait, and one more when the last refusal is given up on.
    std::size_t want = c.sent > 1 ? static_cast<std::size_t>(c.sent) : (c.wait == "11" ? 1u : 0u);
    EXPECT_EQ(notices.size(), want) << fmt::format("{}", fmt::join(notices, "\n"));
  }
}

// A server that is slow but still sending is waited for; one that has gone silent is not, and a
// request with a time limit ends at it however the server behaves.
TEST(TransportLimits, StallLimitCountsSilenceNotSlowness) {
  HttpsServer server;
  server.routes().Get("/trickle", [&server](const httplib::Request&, httplib::Response& res) {
    auto sent = std::make_shared<int>(0);
    res.set_chunked_content_provider("application/json", [sent, &server](std::size_t, httplib::DataSink& sink) {
      if (server.stopping() || *sent == 6) {
        sink.done();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      sink.write(*sent == 0 ? "[" : *sent == 5 ? "0]" : " ", *sent == 5 ? 2 : 1);
      ++*sent;
      return true;
    });
  });
  server.routes().Get("/silent", [&server](const httplib::Request&, httplib::Response& res) {
    for (int i = 0; i < 100 && !server.stopping(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    res.set_content("{}", "application/json");
  });
  server.Start();
  TransportConfig config = TransportConfigFor(server);
  config.stall_timeout = std::chrono::milliseconds(500);
  config.disable_compression = true;  // the test server's gzip would hold every byte back to the end
  auto client = ClientFor(config);

  auto slow = client.Get().AbsPath({"/trickle"}).Do();
  ASSERT_TRUE(slow.ok()) << slow.error->message();
  EXPECT_EQ(slow.body, "[    0]");

  auto silent = client.Get().AbsPath({"/silent"}).Do();
  ASSERT_FALSE(silent.ok());
  EXPECT_EQ(silent.error->message(), fmt::format("Get \"{}/silent\": the server sent nothing for 500ms", server.url()));

  auto limited = client.Get().AbsPath({"/trickle"}).Timeout(std::chrono::milliseconds(300)).Do();
  ASSERT_FALSE(limited.ok());
  EXPECT_EQ(limited.error->message(), fmt::format("Get \"{}/trickle\": no complete answer within 300ms", server.url()));
}

// kubectl's --request-timeout: every request tells the server the limit and ends at it.
TEST(TransportLimits, RequestTimeoutIsSentAndKept) {
  HttpsServer server;
  server.routes().Get(
      "/quick", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
  server.routes().Get("/silent", [&server](const httplib::Request&, httplib::Response& res) {
    for (int i = 0; i < 100 && !server.stopping(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    res.set_content("{}", "application/json");
  });
  server.Start();
  TransportConfig config = TransportConfigFor(server);
  config.request_timeout = std::chrono::milliseconds(1500);
  auto client = ClientFor(config);

  ASSERT_TRUE(client.Get().AbsPath({"/quick"}).Do().ok());
  ASSERT_TRUE(client.Get().AbsPath({"/quick"}).Param("timeout", "32s").Do().ok());
  auto silent = client.Get().AbsPath({"/silent"}).Do();
  ASSERT_FALSE(silent.ok());
  EXPECT_EQ(silent.error->message(),
            fmt::format("Get \"{}/silent?timeout=1500ms\": no complete answer within 1500ms", server.url()));
  std::vector<std::string> targets;
  for (const auto& r : server.requests()) targets.push_back(r.target);
  // A timeout the request names itself is not sent twice.
  EXPECT_EQ(targets,
            (std::vector<std::string>{"/quick?timeout=1500ms", "/quick?timeout=32s", "/silent?timeout=1500ms"}));
}

}  // namespace
}  // namespace orx::kube::transport
