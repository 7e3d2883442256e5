// The server as clients meet it: files it writes, discovery, authentication, machines.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <thread>

#include "platform/yaml/json.h"
#include "platform/yaml/parse.h"
#include "tests/support/dev_cluster.h"
#include "tests/support/temp_dir.h"
#include "tools/devcluster/answer_compression.h"
#include "tools/devcluster/api_client.h"

namespace orx::devcluster::testing {
namespace {

using testsupport::DevCluster;
using testsupport::DevClusterOptions;
using testsupport::ReadFile;

// Returns its argument so that a test can start the cluster and build a client from it in one
// expression. A failed start is recorded with EXPECT, because ASSERT cannot be used in a function
// that returns a value; the test therefore carries on after it.
DevCluster& StartedCluster(DevCluster& cluster) {
  auto started = cluster.Start();
  EXPECT_TRUE(started.has_value()) << (started ? "" : started.error().message());
  return cluster;
}

// Uses a namespace other than the default, so the check on the kubeconfig's context shows that the
// option reaches the file.
TEST(DevClusterServerTest, WritesPrivateClientFilesThatPointAtIt) {
  DevCluster cluster(DevClusterOptions().Namespace("team-a"));
  StartedCluster(cluster);
  for (const auto& path : {cluster.kubeconfig_path(), cluster.orx_config_path()}) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    // The mask drops the file type bits that stat puts in the same field. Both files give access
    // to the token, so nobody but the owner may read them.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
  }
  // A file that does not parse yields a null JSON. Indexing a null value that is not const creates
  // the missing entries, so the later comparisons fail with a message instead of crashing.
  auto read = [](const std::string& path) {
    auto document = yaml::Parse(ReadFile(path));
    EXPECT_TRUE(document && document->root) << path;
    return document && document->root ? yaml::ToJson(*document->root).value_or(nlohmann::json()) : nlohmann::json();
  };
  nlohmann::json kube = read(cluster.kubeconfig_path());
  EXPECT_EQ(kube["current-context"], "devcluster");
  EXPECT_EQ(kube["clusters"][0]["cluster"]["server"], cluster.address());
  EXPECT_EQ(kube["contexts"][0]["context"]["namespace"], "team-a");
  EXPECT_GE(cluster.token().size(), 32u);

  nlohmann::json orx = read(cluster.orx_config_path());
  ASSERT_EQ(orx["contexts"].size(), 1u);
  EXPECT_EQ(orx["contexts"][0]["contextType"], "kubernetes");
  // The current context is recorded per context type and refers to a context by name, so the two
  // must agree.
  EXPECT_EQ(orx["currentContext"]["kubernetes"], orx["contexts"][0]["name"]);
  EXPECT_EQ(orx["contexts"][0]["clusterOpts"]["path"], cluster.kubeconfig_path());
}

// Each group version's classic list, by group version, with every group version of /api and /apis.
std::map<std::string, Json> ClassicLists(const ApiClient& client, std::vector<std::string>* order) {
  std::map<std::string, Json> lists;
  // A group version without a slash, such as "v1", belongs to the core group under /api; one such
  // as "vm.orx.dev/v1alpha2" lives under /apis. The list must name the same group version as the
  // path it came from.
  auto add = [&](const std::string& gv) {
    Answer list = client.Get(gv.find('/') == std::string::npos ? "/api/" + gv : "/apis/" + gv);
    EXPECT_EQ(list.status, 200) << gv;
    EXPECT_EQ(list.json()["groupVersion"], gv);
    order->push_back(gv);
    lists[gv] = list.json();
  };
  // Core versions are added before the groups, in the order the server lists them. `order` is what
  // the aggregated documents are later compared with, and they are fetched in the same sequence,
  // /api and then /apis.
  const Json core = client.Get("/api").json(), groups = client.Get("/apis").json();
  for (const auto& v : core["versions"]) add(v.get<std::string>());
  for (const auto& g : groups["groups"]) {
    EXPECT_EQ(g["preferredVersion"], g["versions"][0]);
    for (const auto& v : g["versions"]) add(v["groupVersion"].get<std::string>());
  }
  return lists;
}

// The aggregated documents, in the same order as the classic ones and with the same resources.
void ExpectAggregatedMatchesClassic(const ApiClient& client, const std::string& version,
                                    const std::vector<std::string>& order, std::map<std::string, Json>& classic) {
  const std::string accept = "application/json;g=apidiscovery.k8s.io;v=" + version + ";as=APIGroupDiscoveryList";
  std::vector<std::string> seen;
  for (const char* path : {"/api", "/apis"}) {
    // Plain JSON is offered as a second choice, as a client able to fall back would do. The
    // content type must still be the aggregated one, so a server that took the fallback fails
    // here.
    Answer answer = client.Get(path, accept + ",application/json");
    ASSERT_EQ(answer.status, 200) << path;
    EXPECT_EQ(answer.content_type, accept) << path;
    Json doc = answer.json();
    EXPECT_EQ(doc["kind"], "APIGroupDiscoveryList");
    EXPECT_EQ(doc["apiVersion"], "apidiscovery.k8s.io/" + version);
    for (const auto& item : doc["items"]) {
      // The core group has no name, and it may appear under /api only; a named group must come
      // from /apis.
      std::string group = item["metadata"].value("name", "");
      EXPECT_EQ(group.empty(), std::string(path) == "/api") << group;
      for (const auto& v : item["versions"]) {
        std::string gv =
            group.empty() ? v["version"].get<std::string>() : group + "/" + v["version"].get<std::string>();
        seen.push_back(gv);
        EXPECT_EQ(v["freshness"], "Current");
        // Flattens the nested form into the classic one: a resource "a" with the subresource "b"
        // becomes "a", "a/b". The vectors are compared in order, so the classic list must also put
        // each subresource right after its parent.
        std::vector<std::string> names, classic_names;
        for (const auto& r : v["resources"]) {
          names.push_back(r["resource"]);
          EXPECT_EQ(r["responseKind"]["version"], v["version"]) << gv;
          for (const auto& s : r.value("subresources", Json::array())) {
            names.push_back(r["resource"].get<std::string>() + "/" + s["subresource"].get<std::string>());
          }
        }
        // Looking up a group version that the classic lists lack adds an empty entry here; the
        // comparison of `seen` with `order` at the end still reports it.
        for (const auto& r : classic[gv]["resources"]) classic_names.push_back(r["name"]);
        EXPECT_EQ(names, classic_names) << gv;
      }
    }
  }
  // Catches group versions that are missing, added or out of order, which the checks inside the
  // loop cannot see.
  EXPECT_EQ(seen, order);
}

// Reads the classic lists once and holds both aggregated versions against them, so the two forms
// cannot drift apart unnoticed.
TEST(DevClusterServerTest, ServesDiscoveryOfARealClusterInBothForms) {
  DevCluster cluster;
  ApiClient client(StartedCluster(cluster));
  Answer groups = client.Get("/apis");
  ASSERT_EQ(groups.status, 200);
  // Clients that ask for aggregated discovery fall back only when the type is plain JSON.
  EXPECT_EQ(groups.content_type, "application/json");
  std::vector<std::string> order;
  auto classic = ClassicLists(client, &order);
  EXPECT_GE(order.size(), 35u);
  // The iterator is checked against end() before its position is used: an index above 20 means
  // that at least 21 group versions come first.
  auto vm = std::find(order.begin(), order.end(), "vm.orx.dev/v1alpha2");
  ASSERT_NE(vm, order.end());
  EXPECT_GT(vm - order.begin(), 20) << "the machines' group is listed among the add-ons, late";
  ExpectAggregatedMatchesClassic(client, "v2", order, classic);
  ExpectAggregatedMatchesClassic(client, "v2beta1", order, classic);

  Json resources = client.Get("/apis/vm.orx.dev/v1alpha2").json();
  ASSERT_EQ(resources["resources"].size(), 2u);
  for (const auto& r : resources["resources"]) {
    EXPECT_TRUE(r["namespaced"].get<bool>());
    if (r["name"] == "virtualmachinewebconsolerequests") {
      EXPECT_EQ(r["kind"], "VirtualMachineWebConsoleRequest");
      // JSON arrays compare in order, so the verbs must be listed alphabetically as well as be
      // complete.
      EXPECT_EQ(r["verbs"], Json::array({"create", "delete", "get", "list", "watch"}));
    } else {
      EXPECT_EQ(r["name"], "virtualmachines");
      EXPECT_EQ(r["verbs"], Json::array({"get", "list"}));
    }
  }
  for (const char* path : {"/api", "/api/v1", "/apis/vm.orx.dev", "/openapi/v3"}) {
    EXPECT_EQ(client.Get(path).status, 200) << path;
  }
  Json unknown = client.Get("/apis/other.group/v1").json();
  EXPECT_EQ(unknown["kind"], "Status");
  EXPECT_EQ(unknown["code"], 404);
}

// A real server keeps a connection for any number of requests; the library's default of five
// once made every run of the program open a second one.
TEST(DevClusterServerTest, KeepsAConnectionForManyRequestsAndLogsEachConnectionOnce) {
  DevCluster cluster;
  StartedCluster(cluster);
  // Uses the library's client directly, because the test needs one client object whose connection
  // is kept open between requests.
  httplib::SSLClient client("127.0.0.1", cluster.port());
  client.set_ca_cert_path(cluster.ca_cert_path().c_str());
  client.enable_server_certificate_verification(true);
  client.set_keep_alive(true);
  httplib::Headers headers{{"Authorization", "Bearer " + cluster.token()}};
  for (int i = 0; i < 12; ++i) ASSERT_EQ(client.Get("/apis", headers)->status, 200) << i;
  // A second client object opens its own connection. It sends no token, which /version does not
  // ask for.
  httplib::SSLClient other("127.0.0.1", cluster.port());
  other.enable_server_certificate_verification(false);
  ASSERT_EQ(other.Get("/version")->status, 200);

  // Two clients must leave two entries, however many requests each sent. The request log has 12 +
  // 1 = 13 lines, and each starts with the entry of the connection that carried it, which ties the
  // first twelve to one connection.
  auto connections = cluster.ConnectionLog();
  ASSERT_EQ(connections.size(), 2u) << ::testing::PrintToString(connections);
  auto requests = cluster.RequestLog();
  ASSERT_EQ(requests.size(), 13u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(requests[i], connections[0] + " GET /apis") << i;
  EXPECT_EQ(requests[12], connections[1] + " GET /version");
}

// The request offers no plain JSON at all, yet plain JSON must come back, as from a server that
// does not know the aggregated form. The key tells the documents apart: "versions" for /api,
// "groups" for /apis.
TEST(DevClusterServerTest, LegacyDiscoveryFaultIgnoresTheAskForTheAggregatedForm) {
  DevCluster cluster(DevClusterOptions().Faults({"legacy-discovery"}));
  ApiClient client(StartedCluster(cluster));
  for (const char* path : {"/api", "/apis"}) {
    Answer answer = client.Get(path, "application/json;g=apidiscovery.k8s.io;v=v2;as=APIGroupDiscoveryList");
    ASSERT_EQ(answer.status, 200) << path;
    EXPECT_EQ(answer.content_type, "application/json") << path;
    EXPECT_TRUE(answer.json().contains(std::string(path) == "/api" ? "versions" : "groups")) << answer.body;
  }
}

TEST(DevClusterServerTest, CompressesOnlyAnswersAsLargeAsARealServerWould) {
  DevCluster cluster;
  ApiClient client(StartedCluster(cluster));  // its library asks for gzip
  Answer small = client.Get(kMachines);
  ASSERT_EQ(small.status, 200);
  EXPECT_EQ(small.content_encoding, "");

  const std::string key(4096, 'A');  // stored as it is; the controller leaves such requests alone
  // The division rounds down; one extra request makes up for that and the other leaves a margin.
  // With a threshold of 100000, for example, 100000 / 4096 is 24, and 26 keys come to 106496
  // bytes, so the keys alone pass it.
  const int count = static_cast<int>(kCompressionThreshold / key.size()) + 2;
  for (int i = 0; i < count; ++i) {
    // generateName lets the server pick a new name each time, so the same body can be posted again
    // without a conflict.
    Json request = {{"metadata", {{"generateName", "big-"}}}, {"spec", {{"name", "vm-1"}, {"publicKey", key}}}};
    ASSERT_EQ(client.Post(kRequests, request.dump()).status, 201);
  }
  Answer large = client.Get(kRequests);
  ASSERT_EQ(large.status, 200);
  // The size is that of the unpacked body: thousands of equal letters would shrink far below the
  // threshold if it were still compressed.
  EXPECT_GE(large.body.size(), kCompressionThreshold);
  EXPECT_EQ(large.content_encoding, "gzip");
  EXPECT_EQ(large.json()["items"].size(), static_cast<std::size_t>(count));
}

TEST(DevClusterServerTest, RequiresTheTokenExceptForVersion) {
  DevCluster cluster;
  ApiClient anonymous(StartedCluster(cluster), /*with_token=*/false);
  EXPECT_EQ(anonymous.Get("/version").status, 200);
  // One path each for discovery, machines and console requests, so the check for the token is
  // shown to cover all three kinds of route.
  for (const std::string& path : {std::string("/apis"), kMachines, kRequests}) {
    Answer a = anonymous.Get(path);
    EXPECT_EQ(a.status, 401) << path;
    Json status = a.json();
    EXPECT_EQ(status["kind"], "Status");
    EXPECT_EQ(status["apiVersion"], "v1");
    EXPECT_EQ(status["status"], "Failure");
    EXPECT_EQ(status["reason"], "Unauthorized");
    EXPECT_EQ(status["code"], 401);
  }
}

TEST(DevClusterServerTest, ServesMachinesOnlyInAllowedNamespaces) {
  DevCluster cluster(DevClusterOptions()
                         .Machines({{"web-1"},
                                    {"off-1", "PoweredOff"},
                                    {"db-1", "PoweredOn", {}, "team-b"},
                                    {"hidden", "PoweredOn", {}, "secret"}})
                         .AllowedNamespaces({"default", "team-b"}));
  ApiClient client(StartedCluster(cluster));

  Json list = client.Get(kMachines).json();
  EXPECT_EQ(list["kind"], "VirtualMachineList");
  // Four machines are seeded, but only web-1 and off-1 are in the namespace being listed; db-1 is
  // allowed yet lives in team-b, and hidden is in a namespace the token may not use.
  ASSERT_EQ(list["items"].size(), 2u);
  Json off = client.Get(kMachines + "/off-1").json();
  EXPECT_EQ(off["kind"], "VirtualMachine");
  EXPECT_EQ(off["apiVersion"], "vm.orx.dev/v1alpha2");
  EXPECT_EQ(off["spec"]["powerState"], "PoweredOff");
  EXPECT_FALSE(off["metadata"]["uid"].get<std::string>().empty());
  EXPECT_EQ(client.Get("/apis/vm.orx.dev/v1alpha2/namespaces/team-b/virtualmachines/db-1").status, 200);

  // An empty message means that the text is not compared. The machine "hidden" does exist, so its
  // 403 shows that the namespace is refused whether or not the name is there. The last path lists
  // across all namespaces, which this cluster was not told to allow.
  const struct {
    std::string path;
    int code;
    std::string reason, message;
  } failures[] = {
      {kMachines + "/nope", 404, "NotFound", "virtualmachines.vm.orx.dev \"nope\" not found"},
      {"/apis/vm.orx.dev/v1alpha2/namespaces/secret/virtualmachines/hidden", 403, "Forbidden",
       "virtualmachines.vm.orx.dev \"hidden\" is forbidden: User \"devcluster-user\" cannot get resource "
       "\"virtualmachines\" in API group \"vm.orx.dev\" in the namespace \"secret\""},
      {"/apis/vm.orx.dev/v1alpha2/virtualmachines", 403, "Forbidden", ""},
  };
  for (const auto& f : failures) {
    Answer a = client.Get(f.path);
    EXPECT_EQ(a.status, f.code) << f.path;
    Json status = a.json();
    EXPECT_EQ(status["reason"], f.reason) << f.path;
    EXPECT_EQ(status["code"], f.code) << f.path;
    if (!f.message.empty()) {
      EXPECT_EQ(status["message"], f.message) << f.path;
    }
  }
}

TEST(DevClusterServerTest, WatchesWhoseClientLeftDoNotHoldWorkers) {
  DevCluster cluster;
  StartedCluster(cluster);
  // More abandoned watches than the server has workers: each must be noticed and let go.
  for (int i = 0; i < 80; ++i) {
    // Made anew in each round: its destructor closes the connection, and that is how the server
    // can tell that the client has left.
    httplib::SSLClient client("127.0.0.1", cluster.port());
    client.set_ca_cert_path(cluster.ca_cert_path().c_str());
    client.set_connection_timeout(3, 0);
    // 50 ms is enough to send the request and give up on the answer, and keeps 80 rounds short.
    client.set_read_timeout(0, 50'000);
    auto r = client.Get(kRequests + "?watch=true", {{"Authorization", "Bearer " + cluster.token()}});
    ASSERT_FALSE(r) << "the watch has nothing to say, so the client gives up";
    // A Read error means that the connection was made and the request sent, and only the answer
    // failed to come. If abandoned watches kept the 64 workers, later rounds would find none for
    // the TLS handshake and fail in another way.
    ASSERT_EQ(r.error(), httplib::Error::Read) << "watch " << i << ": the server no longer takes connections";
  }
  httplib::SSLClient client("127.0.0.1", cluster.port());
  client.set_ca_cert_path(cluster.ca_cert_path().c_str());
  client.set_connection_timeout(3, 0);
  // Longer than the watches' timeout, because this request must really be answered, and a worker
  // may need a moment to let go of its last watch.
  client.set_read_timeout(5, 0);
  auto r = client.Get("/version");
  ASSERT_TRUE(r) << "a worker is free";
  EXPECT_EQ(r->status, 200);
}

TEST(DevClusterServerTest, StopsByItselfAfterTheGivenTime) {
  DevCluster cluster(DevClusterOptions().StopAfter(std::chrono::seconds(1)));
  ASSERT_TRUE(cluster.Start().has_value());
  // Polls the log instead of sleeping for a fixed time, so the test ends soon after the one-second
  // limit on a fast machine and still has 15 seconds on a slow one.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (cluster.ServerLog().find("stopping after") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The loop also ends when the deadline passes, so the line has to be looked for once more.
  EXPECT_NE(cluster.ServerLog().find("stopping after"), std::string::npos) << cluster.ServerLog();
  // Stopping must also succeed for a server that has already ended by itself.
  auto stopped = cluster.Stop();
  EXPECT_TRUE(stopped.has_value()) << stopped.error().message();
}

}  // namespace
}  // namespace orx::devcluster::testing
