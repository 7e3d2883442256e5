// The ways the cluster misbehaves on purpose, each chosen per machine in the seed.
#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/crypto/base64.h"
#include "platform/net/dial.h"
#include "platform/net/url.h"
#include "platform/text/time.h"
#include "tests/support/dev_cluster.h"
#include "tools/devcluster/api_client.h"
#include "tools/devcluster/request_helpers.h"

namespace orx::devcluster::testing {
namespace {

using testsupport::DevCluster;
using testsupport::DevClusterOptions;

// One cluster and one key pair serve the whole suite. Every fault has a machine of its own, so a
// test picks its fault by the machine it asks for and does not disturb the others.
class FaultModesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::vector<testsupport::SeedMachine> machines;
    for (const char* fault :
         {"incomplete-first", "response-number", "expiry-number",   "expiry-malformed", "deleted",
          "error-event",      "bad-base64",      "wrong-key",       "no-port",          "unreachable-port",
          "odd-ticket",       "expiry-past",     "stream-cut",      "delay:1s",         "feature-disabled",
          "machine-get:403",  "machine-get:404", "machine-get:500", "request-post:403", "request-post:500",
          "watch:500"}) {
      std::string name = fault;
      // The machine is named after its fault, but a Kubernetes object name cannot contain a colon:
      // "delay:1s" becomes the machine "delay-1s", which is the name the tests use.
      std::replace(name.begin(), name.end(), ':', '-');
      machines.emplace_back(name, "PoweredOn", std::vector<std::string>{fault});
    }
    cluster_ = new DevCluster(DevClusterOptions().Machines(machines));
    auto started = cluster_->Start();
    ASSERT_TRUE(started.has_value()) << started.error().message();
    keys_ = new KeyPair(NewKeyPair());
  }
  static void TearDownTestSuite() {
    delete cluster_;
    delete keys_;
  }

  // Creates a request for the machine and watches it until `done` or the time limit.
  WatchResult Run(const std::string& machine, const std::function<bool(const std::vector<Json>&)>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    ApiClient client(*cluster_);
    Json created = CreateRequest(client, machine, keys_->public_pem);
    // The watch starts at the version the creation returned, so an answer written before the watch
    // opens is not missed.
    return client.Watch(WatchPath(created["metadata"]["name"], created["metadata"]["resourceVersion"]), done, limit);
  }
  static bool Complete(const std::vector<Json>& e) { return CompleteStatus(e).has_value(); }
  // For faults that never lead to a complete status: waiting for one would only use up the time
  // limit.
  static bool Any(const std::vector<Json>& e) { return !e.empty(); }

  // The decrypted console URL of a machine's answer.
  std::string ConsoleUrl(const std::string& machine, Json* status = nullptr) {
    // ASSERT macros need a void function, so this records the failure and returns an empty URL.
    auto s = CompleteStatus(Run(machine, Complete).events);
    EXPECT_TRUE(s.has_value()) << machine;
    if (!s) return "";
    if (status != nullptr) *status = *s;
    bool ok = false;
    std::string url = Decrypt(*keys_, (*s)["response"], &ok);
    EXPECT_TRUE(ok) << machine << ": " << url;
    return url;
  }

  // Opens the console page on the cluster's real port, whatever port the URL named, so the ticket
  // can be tested apart from the address.
  int OpenPage(const std::string& ticket) {
    httplib::SSLClient client("127.0.0.1", cluster_->port());
    client.set_ca_cert_path(cluster_->ca_cert_path().c_str());
    // The query is already encoded; encoding it again would turn "%2B" into "%252B" and change the
    // ticket.
    client.set_url_encode(false);
    auto r = client.Get("/vm/web-console?" + net::EncodeQuery({{"ticket", ticket}}));
    // Zero stands for no HTTP response at all and cannot be mistaken for a status.
    return r ? r->status : 0;
  }

  static DevCluster* cluster_;
  static KeyPair* keys_;
};

DevCluster* FaultModesTest::cluster_ = nullptr;
KeyPair* FaultModesTest::keys_ = nullptr;

// Each of these faults writes one status that the client cannot use and then a good one. A client
// must keep watching after the first.
TEST_F(FaultModesTest, UnusableStatusesComeFirstThenTheAnswer) {
  const struct {
    std::string machine;
    std::function<bool(const Json&)> first_status;
  } cases[] = {
      {"incomplete-first", [](const Json& s) { return s["response"].is_string() && s["expiryTime"].is_null(); }},
      {"response-number", [](const Json& s) { return s["response"].is_number() && s["expiryTime"].is_string(); }},
      {"expiry-number", [](const Json& s) { return s["response"].is_string() && s["expiryTime"].is_number(); }},
      {"expiry-malformed",
       [](const Json& s) {
         // The value has the right type but is not a timestamp, so only parsing it reveals the
         // fault.
         return s["expiryTime"].is_string() && !text::ParseRFC3339(s["expiryTime"].get<std::string>()).has_value();
       }},
  };
  for (const auto& c : cases) {
    WatchResult w = Run(c.machine, Complete);
    // The watch ends at the first complete status, so two events mean exactly one unusable status
    // before it.
    ASSERT_EQ(w.events.size(), 2u) << c.machine;
    EXPECT_EQ(w.events[0]["type"], "MODIFIED");
    EXPECT_TRUE(c.first_status(w.events[0]["object"]["status"])) << c.machine << ": " << w.events[0].dump();
    // The second event is passed alone, so that the first cannot help to complete it.
    EXPECT_TRUE(CompleteStatus({w.events[1]}).has_value()) << c.machine;
  }
}

TEST_F(FaultModesTest, DeletionOrErrorEventInsteadOfAnAnswer) {
  WatchResult deleted = Run("deleted", Any);
  ASSERT_EQ(deleted.events.size(), 1u);
  EXPECT_EQ(deleted.events[0]["type"], "DELETED");

  WatchResult error = Run("error-event", Any);
  ASSERT_EQ(error.events.size(), 1u);
  EXPECT_EQ(error.events[0]["type"], "ERROR");
  // The object of an ERROR event is a Status and not the request being watched.
  EXPECT_EQ(error.events[0]["object"]["kind"], "Status");
  EXPECT_EQ(error.events[0]["object"]["code"], 500);
}

TEST_F(FaultModesTest, AnswersThatCannotBeRead) {
  auto bad = CompleteStatus(Run("bad-base64", Complete).events);
  ASSERT_TRUE(bad.has_value());
  // The status looks complete; only decoding the response shows that it is broken.
  EXPECT_FALSE(crypto::Base64Decode((*bad)["response"].get<std::string>()).has_value());

  auto wrong = CompleteStatus(Run("wrong-key", Complete).events);
  ASSERT_TRUE(wrong.has_value());
  bool ok = true;
  Decrypt(*keys_, (*wrong)["response"], &ok);
  EXPECT_FALSE(ok) << "encrypted to another key";
  // 256 bytes is the length of one RSA block for a 2048-bit key, so the response is well formed
  // and only the key is wrong.
  EXPECT_EQ(crypto::Base64Decode((*wrong)["response"].get<std::string>())->size(), 256u);
}

TEST_F(FaultModesTest, ConsoleUrlsWithoutPortOrWithAnUnreachableOne) {
  auto no_port = net::ParseUrl(ConsoleUrl("no-port"));
  ASSERT_TRUE(no_port.has_value());
  EXPECT_EQ(no_port->host, "127.0.0.1");
  EXPECT_EQ(no_port->Port(), "");

  auto unreachable = net::ParseUrl(ConsoleUrl("unreachable-port"));
  ASSERT_TRUE(unreachable.has_value());
  ASSERT_FALSE(unreachable->Port().empty());
  // The port is present in the URL, but a connection to it must fail.
  EXPECT_FALSE(net::ProbeTcp("127.0.0.1", unreachable->Port(), std::chrono::seconds(2)).has_value());
  // The ticket itself is still good.
  EXPECT_EQ(OpenPage(unreachable->path.substr(unreachable->path.rfind('/') + 1)), 200);
}

TEST_F(FaultModesTest, OddTicketSurvivesTheRoundTripThroughTheUrl) {
  std::string text = ConsoleUrl("odd-ticket");
  // The space must be escaped as %20, since "+" stands for itself in a path.
  EXPECT_NE(text.find("%20"), std::string::npos) << text;
  auto url = net::ParseUrl(text);
  ASSERT_TRUE(url.has_value());
  std::string ticket = url->path.substr(url->path.rfind('/') + 1);
  // The parsed path is decoded, so all three special characters must be back in the ticket.
  for (char c : {'+', '=', ' '}) EXPECT_NE(ticket.find(c), std::string::npos) << ticket;
  EXPECT_EQ(OpenPage(ticket), 200);
  // The first visit used the ticket up, so the same ticket is now refused.
  EXPECT_EQ(OpenPage(ticket), 403);
}

TEST_F(FaultModesTest, PastExpiryMakesAnExpiredTicket) {
  Json status;
  auto url = net::ParseUrl(ConsoleUrl("expiry-past", &status));
  ASSERT_TRUE(url.has_value());
  auto expiry = text::ParseRFC3339(status["expiryTime"].get<std::string>());
  ASSERT_TRUE(expiry.has_value());
  EXPECT_LT(*expiry, std::chrono::system_clock::now());
  // An expired ticket gets 410, which sets it apart from the 403 of a used one.
  EXPECT_EQ(OpenPage(url->path.substr(url->path.rfind('/') + 1)), 410);
}

TEST_F(FaultModesTest, StreamBreaksOffInTheMiddleOfTheAnswer) {
  WatchResult w = Run("stream-cut", Complete);
  EXPECT_FALSE(CompleteStatus(w.events).has_value());
  EXPECT_TRUE(w.ended);
  // The rest holds the text that never became a whole event: the beginning of the answer is there.
  EXPECT_TRUE(w.rest.starts_with("{\"type\":\"MODIFIED\"")) << w.rest;
  // With exceptions off, parse marks bad input as discarded, which proves that the line was cut
  // before its end.
  EXPECT_TRUE(Json::parse(w.rest, nullptr, false).is_discarded());
}

TEST_F(FaultModesTest, DelayHoldsTheAnswerBack) {
  // Taken before the request is created, so the time measured includes the whole delay. Only the
  // lower bound is checked, because a busy host may take longer.
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(CompleteStatus(Run("delay-1s", Complete).events).has_value());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(FaultModesTest, RoutesAnswerWithTheChosenStatus) {
  ApiClient client(*cluster_);
  const struct {
    std::string machine;
    int code;
    std::string reason;
  } gets[] = {{"machine-get-403", 403, "Forbidden"},
              {"machine-get-404", 404, "NotFound"},
              {"machine-get-500", 500, "InternalError"}};
  for (const auto& g : gets) {
    Answer a = client.Get(kMachines + "/" + g.machine);
    EXPECT_EQ(a.status, g.code) << g.machine;
    EXPECT_EQ(a.json()["reason"], g.reason) << g.machine;
  }
  // A fault on one machine's GET must not leak to its neighbours.
  EXPECT_EQ(client.Get(kMachines + "/delay-1s").status, 200) << "other machines are unaffected";

  const struct {
    std::string machine;
    int code;
  } posts[] = {{"request-post-403", 403}, {"request-post-500", 500}};
  for (const auto& p : posts) {
    EXPECT_EQ(client.Post(kRequests, RequestBody(p.machine, keys_->public_pem)).status, p.code) << p.machine;
  }
  Answer disabled = client.Post(kRequests, RequestBody("feature-disabled", keys_->public_pem));
  EXPECT_EQ(disabled.status, 403);
  // The status alone equals that of request-post:403; only the message tells the two apart.
  EXPECT_NE(disabled.body.find("web console feature not enabled"), std::string::npos) << disabled.body;

  // The request is created normally and only opening the watch fails. The error body is not an
  // event, so it is found in the rest.
  WatchResult watch = Run("watch-500", Any);
  EXPECT_EQ(watch.status, 500);
  EXPECT_EQ(Json::parse(watch.rest, nullptr, false)["reason"], "InternalError") << watch.rest;
}

TEST(DiscoveryFaultTest, DiscoveryAnswersWithTheChosenStatus) {
  for (const auto& [fault, code] : {std::pair{"discovery:403", 403}, {"discovery:404", 404}, {"discovery:500", 500}}) {
    // Discovery does not belong to a machine, so this fault is set for the whole cluster, and each
    // code needs a cluster of its own.
    DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}).Faults({fault}));
    ASSERT_TRUE(cluster.Start().has_value());
    ApiClient client(cluster);
    for (const char* path : {"/api", "/apis", "/apis/vm.orx.dev/v1alpha2"}) {
      Answer a = client.Get(path);
      EXPECT_EQ(a.status, code) << fault << " " << path;
      EXPECT_EQ(a.json()["kind"], "Status");
    }
    // Only discovery is affected: a client that already knows the path can still read the machine.
    EXPECT_EQ(client.Get(kMachines + "/web-1").status, 200) << fault;
  }
}

}  // namespace
}  // namespace orx::devcluster::testing
