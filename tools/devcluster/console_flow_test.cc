// One console request from creation to the redeemed console page, as a client goes through it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>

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

// The usual stop condition for a watch: the events so far include an answered status.
bool HasComplete(const std::vector<Json>& events) { return CompleteStatus(events).has_value(); }

// Fetches the console page the way a browser would, without the API client, checking the server
// against the cluster's own CA. The query goes out as the caller encoded it. A failed connection
// gives a default Answer, which the callers' status checks then have to catch.
Answer OpenPage(const DevCluster& cluster, const std::string& query) {
  httplib::SSLClient client("127.0.0.1", cluster.port());
  client.set_ca_cert_path(cluster.ca_cert_path().c_str());
  client.enable_server_certificate_verification(true);
  client.set_url_encode(false);
  auto r = client.Get("/vm/web-console?" + query);
  if (!r) return {};
  return {r->status, r->body, r->get_header_value("Content-Type"), r->get_header_value("Content-Encoding")};
}

TEST(ConsoleFlowTest, AnswerDecryptsToAOneTimeConsoleUrl) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}).ProxyAddr("self"));
  ASSERT_TRUE(cluster.Start().has_value()) << cluster.ServerLog();
  ApiClient client(cluster);
  KeyPair keys = NewKeyPair();

  Json created = CreateRequest(client, "web-1", keys.public_pem);
  std::string name = created["metadata"]["name"];
  // The whole name has to match: "web-1-x7k2q" passes, while a suffix with a vowel, 0, 1 or 3 does
  // not.
  EXPECT_TRUE(std::regex_match(name, std::regex("web-1-[bcdfghjklmnpqrstvwxz2456789]{5}"))) << name;
  EXPECT_EQ(created["metadata"]["generateName"], "web-1-");
  EXPECT_EQ(created["metadata"]["namespace"], "default");
  // The pattern of a random (version 4) UUID: the third group starts with 4 and the fourth with 8,
  // 9, a or b.
  EXPECT_TRUE(std::regex_match(created["metadata"]["uid"].get<std::string>(),
                               std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  EXPECT_TRUE(text::ParseRFC3339(created["metadata"]["creationTimestamp"].get<std::string>()).has_value());
  EXPECT_EQ(created["spec"]["publicKey"], keys.public_pem);

  // Watching from the creation version closes the gap between the two calls: an answer written
  // before the watch opens is still delivered.
  WatchResult watch = client.Watch(WatchPath(name, created["metadata"]["resourceVersion"]), HasComplete);
  ASSERT_EQ(watch.status, 200);
  auto status = CompleteStatus(watch.events);
  ASSERT_TRUE(status.has_value()) << "events: " << watch.events.size();
  EXPECT_EQ((*status)["proxyAddr"], cluster.address().substr(std::string("https://").size()));
  auto expiry = text::ParseRFC3339((*status)["expiryTime"].get<std::string>());
  ASSERT_TRUE(expiry.has_value());
  // A ticket lives five minutes. Up to a minute may pass between answer and check, so 300 and 241
  // seconds pass but 240 fails.
  auto left = text::RoundedSecondsBetween(text::TimePoint::Now(), *expiry);
  EXPECT_GT(left, 4 * 60);
  EXPECT_LE(left, 5 * 60);

  bool ok = false;
  std::string url_text = Decrypt(keys, (*status)["response"], &ok);
  ASSERT_TRUE(ok) << url_text;
  EXPECT_LE(url_text.size(), 126u);
  auto url = net::ParseUrl(url_text);
  ASSERT_TRUE(url.has_value()) << url_text;
  EXPECT_EQ(url->scheme, "wss");
  EXPECT_EQ(url->Hostname(), "127.0.0.1");
  ASSERT_FALSE(url->Port().empty());
  EXPECT_TRUE(net::ProbeTcp("127.0.0.1", url->Port(), std::chrono::seconds(5)).has_value()) << "console host listens";
  // Takes what follows the last slash, so "/ticket/abc" gives "abc". A path without a slash would
  // be taken whole, and the next assertion rejects it.
  std::string ticket = url->path.substr(url->path.rfind('/') + 1);
  ASSERT_TRUE(url->path.starts_with("/ticket/")) << url->path;

  // The namespace and uuid have to be those of the request the ticket was issued for, or the page
  // answers 403 for a mismatch. Host and port are only displayed.
  std::string query = net::EncodeQuery({{"host", "127.0.0.1"},
                                        {"namespace", "default"},
                                        {"port", url->Port()},
                                        {"ticket", ticket},
                                        {"uuid", created["metadata"]["uid"]}});
  Answer page = OpenPage(cluster, query);
  EXPECT_EQ(page.status, 200) << page.body;
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("<dd id=\"machine\">web-1</dd>"), std::string::npos) << page.body;
  EXPECT_NE(page.body.find("<dd id=\"namespace\">default</dd>"), std::string::npos);
  // The first call redeemed the ticket, so the same query is now refused. An unknown ticket gives
  // 404, and a query with no ticket gives 400 before the ticket book is asked.
  EXPECT_EQ(OpenPage(cluster, query).status, 403) << "a ticket opens the console once";
  EXPECT_EQ(OpenPage(cluster, "ticket=unknown").status, 404);
  EXPECT_EQ(OpenPage(cluster, "host=h").status, 400);

  // The request stays, answered, for anyone who reads it later.
  Json stored = client.Get(kRequests + "/" + name).json();
  EXPECT_EQ(stored["status"]["response"], (*status)["response"]);
}

// Covers the order the first test leaves to chance: the answer is already stored when the watch
// opens, so it has to come from the history after the creation version.
TEST(ConsoleFlowTest, WatchFromCreationVersionReceivesAnAnswerWrittenBeforeIt) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start().has_value());
  ApiClient client(cluster);
  KeyPair keys = NewKeyPair();
  Json created = CreateRequest(client, "web-1", keys.public_pem);
  std::string name = created["metadata"]["name"];

  // Let the controller answer before anyone watches.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Running out of time does not fail the test here; the watch below still has to deliver the
  // answer.
  while (!client.Get(kRequests + "/" + name).json()["status"].contains("response") &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  WatchResult watch =
      client.Watch(WatchPath(name, created["metadata"]["resourceVersion"]), HasComplete, std::chrono::seconds(5));
  ASSERT_TRUE(CompleteStatus(watch.events).has_value());
  // The given version is exclusive. If it were included, the first event would be the creation, of
  // type ADDED.
  EXPECT_EQ(watch.events.front()["type"], "MODIFIED") << "nothing before the creation version is repeated";

  // A watch from the answer's own version has nothing to deliver.
  Json now = client.Get(kRequests + "/" + name).json();
  // Any event would end this watch early, so an empty list means that nothing arrived within the
  // second.
  WatchResult later = client.Watch(
      WatchPath(name, now["metadata"]["resourceVersion"]), [](const std::vector<Json>& e) { return !e.empty(); },
      std::chrono::seconds(1));
  EXPECT_TRUE(later.events.empty());
}

TEST(ConsoleFlowTest, WatchesSeeOnlyTheirObjectAndStartFromNowWithoutVersion) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start().has_value());
  ApiClient client(cluster);
  KeyPair keys = NewKeyPair();
  Json first = CreateRequest(client, "web-1", keys.public_pem);
  Json second = CreateRequest(client, "web-1", keys.public_pem);
  std::string second_name = second["metadata"]["name"];

  // The first request's version is older than everything about the second, so the second's
  // creation may be in the stream too. A later answer to the first request also falls in this
  // range and has to be filtered out.
  WatchResult only_second = client.Watch(WatchPath(second_name, first["metadata"]["resourceVersion"]), HasComplete);
  ASSERT_TRUE(CompleteStatus(only_second.events).has_value());
  for (const auto& e : only_second.events) EXPECT_EQ(e["object"]["metadata"]["name"], second_name);

  // Without a version a watch lists what exists as ADDED, then follows changes.
  WatchResult from_now = client.Watch(
      kRequests + "?watch=1", [](const std::vector<Json>& e) { return e.size() >= 2; }, std::chrono::seconds(2));
  ASSERT_EQ(from_now.events.size(), 2u);
  for (const auto& e : from_now.events) EXPECT_EQ(e["type"], "ADDED");

  // Malformed input is refused with 400 instead of being ignored: a version that is not a number,
  // then a selector on a field that is not supported (%3D is "=").
  Answer bad = client.Get(kRequests + "?watch=true&resourceVersion=abc");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(client.Get(kRequests + "?fieldSelector=spec.name%3Dx").status, 400);
}

// Relies on the request staying unchanged between creation and deletion; an answer would add a
// MODIFIED event and break the count at the end.
TEST(ConsoleFlowTest, WatchEndsAtItsTimeoutAndDeletionIsAnEvent) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}).Faults({"no-answer"}));
  ASSERT_TRUE(cluster.Start().has_value());
  ApiClient client(cluster);
  Json created = CreateRequest(client, "web-1", NewKeyPair().public_pem);
  std::string name = created["metadata"]["name"];

  auto start = std::chrono::steady_clock::now();
  // The predicate never stops the watch, so either the server's timeout of 1 second or the
  // client's limit of 10 ends it. Finishing in under 5 seconds shows it was the server's.
  WatchResult quiet = client.Watch(
      WatchPath(name, created["metadata"]["resourceVersion"]) + "&timeoutSeconds=1",
      [](const std::vector<Json>&) { return false; }, std::chrono::seconds(10));
  EXPECT_TRUE(quiet.ended) << "the server closed the stream";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  EXPECT_EQ(client.Delete(kRequests + "/" + name).status, 200);
  EXPECT_EQ(client.Get(kRequests + "/" + name).status, 404);
  // This watch opens after the object is gone, so the deletion has to be replayed from history,
  // starting after the creation version.
  WatchResult deleted = client.Watch(WatchPath(name, created["metadata"]["resourceVersion"]),
                                     [](const std::vector<Json>& e) { return !e.empty(); });
  ASSERT_EQ(deleted.events.size(), 1u);
  EXPECT_EQ(deleted.events[0]["type"], "DELETED");
}

TEST(ConsoleFlowTest, RequestLogHasOneLinePerRequestWithItsConnection) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start().has_value());
  ApiClient client(cluster);
  client.Get(kMachines + "/web-1");
  client.Get("/apis?x=1");
  auto lines = cluster.RequestLog();
  // Exactly the two calls above are expected, so starting the cluster must not leave lines of its
  // own in this log.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(std::regex_match(
      lines[0], std::regex("[0-9]+ GET /apis/vm\\.orx\\.dev/v1alpha2/namespaces/default/virtualmachines/web-1")))
      << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], std::regex("[0-9]+ GET /apis\\?x=1"))) << lines[1];
  // The text before the first space identifies the connection; it has to differ even though both
  // calls went through one ApiClient.
  EXPECT_NE(lines[0].substr(0, lines[0].find(' ')), lines[1].substr(0, lines[1].find(' '))) << "two connections";

  // The page's answer does not matter here, only its log line: the ticket is a credential and must
  // be masked, while the other parameters stay readable.
  OpenPage(cluster, "ticket=secret-value&namespace=default");
  auto page_line = cluster.RequestLog().back();
  EXPECT_EQ(page_line.find("secret-value"), std::string::npos) << page_line;
  EXPECT_NE(page_line.find("ticket=REDACTED&namespace=default"), std::string::npos) << page_line;
}

}  // namespace
}  // namespace orx::devcluster::testing
