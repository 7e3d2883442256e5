// Resource type lookup through discovery and the disk cache shared with the standard
// command-line client.
#include "platform/kube/discovery/discovery.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "platform/kube/client/clientset.h"
#include "platform/kube/client/resource_query.h"
#include "platform/kube/discovery/documents.h"
#include "tests/support/kube/rest_config_for.h"
#include "tests/support/temp_dir.h"

namespace orx::kube::discovery {
namespace {

using namespace std::chrono_literals;
using kubetest::HttpsServer;
using testsupport::ReadFile;
using testsupport::TempDir;

// A single group object without its enclosing list, so that tests can splice it into a "groups"
// array of their own. Its last byte must stay the closing brace, because the nesting test inserts
// a further member just before it.
constexpr const char* kVmGroup =
    R"({"name":"vm.orx.dev","versions":[{"groupVersion":"vm.orx.dev/v1alpha2","version":"v1alpha2"}],
  "preferredVersion":{"groupVersion":"vm.orx.dev/v1alpha2","version":"v1alpha2"}})";
// Two resources and one subresource, three entries in all, which is the count the cache tests
// expect to read back from disk. The text must end with the closing brace of the outer object, for
// the same kind of insertion.
constexpr const char* kVmResources =
    R"({"kind":"APIResourceList","apiVersion":"v1","groupVersion":"vm.orx.dev/v1alpha2","resources":[
  {"name":"virtualmachines","singularName":"virtualmachine","namespaced":true,"kind":"VirtualMachine","verbs":["get","list"]},
  {"name":"virtualmachinewebconsolerequests","singularName":"virtualmachinewebconsolerequest","namespaced":true,
   "kind":"VirtualMachineWebConsoleRequest","verbs":["create","get","list","watch"]},
  {"name":"virtualmachines/status","singularName":"","namespaced":true,"kind":"VirtualMachine","verbs":["get"]}]})";

// An API server whose discovery documents the test can change while it runs. With an aggregated
// version set, /api and /apis answer in that aggregated form when the client asks for it.
class DiscoveryServer {
 public:
  // Routes and starting documents are in place before Start(), so the first request already finds
  // a complete small cluster: the core group with pods and one further group. The handlers capture
  // this, which ties them to the object's address.
  DiscoveryServer() {
    auto& r = server_.routes();
    r.Get("/api", [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res, "/api"); });
    r.Get("/apis", [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res, "/apis"); });
    r.Get(R"(/api/v1)", [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res, "/api/v1"); });
    // The two captures are the group and the version. The path rebuilt from them is the key into
    // docs_, so "/apis/g3.example/v1" is served exactly when a test has set that path and is a 404
    // otherwise.
    r.Get(R"(/apis/([^/]+)/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      Answer(req, res, "/apis/" + std::string(req.matches[1]) + "/" + std::string(req.matches[2]));
    });
    Set("/api", R"({"kind":"APIVersions","versions":["v1"]})");
    Set("/api/v1",
        R"({"kind":"APIResourceList","groupVersion":"v1","resources":[{"name":"pods","namespaced":true,"kind":"Pod"}]})");
    Set("/apis", std::string(R"({"kind":"APIGroupList","apiVersion":"v1","groups":[)") + kVmGroup + "]}");
    Set("/apis/vm.orx.dev/v1alpha2", kVmResources);
    server_.Start();
  }
  // Replaces body and status together under the lock that Answer holds, so a request sees either
  // the old document or the new one whole. Tests use it between two clients to make the server
  // differ from what the cache holds.
  void Set(const std::string& path, const std::string& body, int status = 200) {
    std::lock_guard lock(mutex_);
    docs_[path] = {status, body};
  }
  // "v2" or "v2beta1": /api and /apis answer with these documents when asked for that version.
  void SetAggregated(const std::string& version, const std::string& api, const std::string& apis) {
    // The version and both documents change under one lock, so no request can be matched against
    // the new version and answered with an old document.
    std::lock_guard lock(mutex_);
    aggregated_version_ = version;
    aggregated_ = {{"/api", api}, {"/apis", apis}};
  }
  // Each group version list waits this long before it is answered.
  void DelayLists(std::chrono::milliseconds delay) { list_delay_ = delay; }
  // A high-water mark over the server's whole life. It is not reset between clients, so a test
  // that reads it has to count every list fetched so far.
  int most_lists_at_once() const { return most_at_once_; }
  HttpsServer& server() { return server_; }
  // Targets include the query string, so a discovery request shows up as "/api?timeout=32s" and
  // not as "/api".
  std::vector<std::string> Paths() const {
    std::vector<std::string> out;
    for (const auto& r : server_.requests()) out.push_back(r.target);
    return out;
  }

 private:
  // Group version lists are counted and delayed first, then every path is answered from the stored
  // documents. The aggregated form is tried before the classic one, and a client that does not ask
  // for it falls through to docs_.
  void Answer(const httplib::Request& req, httplib::Response& res, const std::string& path) {
    if (path != "/api" && path != "/apis") {
      // Counting and sleeping happen before the mutex is taken. Under the lock the requests would
      // queue behind each other and the peak could never rise above one.
      int now = ++at_once_;
      // Raises the maximum without a lock. A failed exchange reloads most, and the loop ends once
      // the stored value is no smaller: with now at 3 and most at 1, another thread storing 4
      // makes the next check 3 > 4, and nothing is written.
      for (int most = most_at_once_; now > most && !most_at_once_.compare_exchange_weak(most, now);) {
      }
      std::this_thread::sleep_for(list_delay_.load());
      --at_once_;
    }
    std::lock_guard lock(mutex_);
    // The trailing ";as=" closes the version, so a search for "v2" does not match an Accept header
    // that offers only "v2beta1".
    const std::string wanted = "g=apidiscovery.k8s.io;v=" + aggregated_version_ + ";as=APIGroupDiscoveryList";
    if (!aggregated_version_.empty() && aggregated_.contains(path) &&
        req.get_header_value("Accept").find(wanted) != std::string::npos) {
      // The reply's content type repeats the group, version and kind parameters, which is what
      // marks the body as aggregated and not as a classic list.
      res.set_content(aggregated_[path], "application/json;" + wanted);
      return;
    }
    auto it = docs_.find(path);
    if (it == docs_.end()) {
      res.status = 404;
      return;
    }
    res.status = it->second.first;
    res.set_content(it->second.second, "application/json");
  }
  HttpsServer server_;
  std::mutex mutex_;
  std::map<std::string, std::pair<int, std::string>> docs_;
  std::string aggregated_version_;
  std::map<std::string, std::string> aggregated_;
  // Handlers read the delay and update the counters on the server's threads without holding
  // mutex_, so these members are atomic.
  std::atomic<std::chrono::milliseconds> list_delay_{std::chrono::milliseconds(0)};
  std::atomic<int> at_once_{0}, most_at_once_{0};
};

// Each test gets its own server and its own cache directory. Clients made within one test share
// both but no memory, so a second client stands for the next run of a program, which knows only
// what is on disk.
class DiscoveryTest : public ::testing::Test {
 protected:
  // The transport gets an empty environment, so the variables of the machine running the tests
  // play no part. The cache is keyed by the same host the requests go to, which is what lets
  // successive clients find each other's files.
  DiscoveryClient Client() {
    rest::RESTConfig config = kubetest::ConfigFor(api_.server());
    return DiscoveryClient(
        rest::RESTClient(*transport::Transport::New(config.transport, boundary::Environment::FromMap({}))),
        DiscoveryCache(cache_.path(), config.transport.host));
  }
  std::string HostDir() { return cache_.Join("discovery/127.0.0.1_" + std::to_string(api_.server().port())); }

  DiscoveryServer api_;
  TempDir cache_{"kube-cache-test"};
};

TEST(DiscoveryCacheLayout, DirectoryNamesAndPaths) {
  EXPECT_EQ(DiscoveryCache::HostDirName("https://127.0.0.1:6443"), "127.0.0.1_6443");
  EXPECT_EQ(DiscoveryCache::HostDirName("http://api.example.com"), "api.example.com");
  // Characters are replaced one for one and runs are not merged: "[::" becomes three underscores
  // and "]:" becomes two.
  EXPECT_EQ(DiscoveryCache::HostDirName("https://[::1]:6443"), "___1__6443");
  // The slashes turn into underscores, so the ".." in the middle stays as text within one
  // directory name and is no path step of its own.
  EXPECT_EQ(DiscoveryCache::HostDirName("https://h:1/prefix/../x"), "h_1_prefix_.._x");
  // Dots are allowed characters, so replacement alone would leave ".." as it is and name the
  // parent directory. The leading underscore makes it an ordinary name.
  EXPECT_EQ(DiscoveryCache::HostDirName(".."), "_..");
  DiscoveryCache cache("/c", "https://h:1");
  EXPECT_EQ(cache.GroupsPath(), "/c/discovery/h_1/servergroups.json");
  // A group version without a slash belongs to the core group and gets one directory level, where
  // "group/version" gets two.
  EXPECT_EQ(*cache.ResourcesPath("v1"), "/c/discovery/h_1/v1/serverresources.json");
  EXPECT_EQ(*cache.ResourcesPath("vm.orx.dev/v1alpha2"), "/c/discovery/h_1/vm.orx.dev/v1alpha2/serverresources.json");
  // The refused forms are parent steps in either part, an absolute path, more than two parts, an
  // empty string and a control character. ResourcesPath returns nothing for them and does not try
  // to repair the name.
  for (const char* bad : {"../../etc/v1", "/abs/v1", "a/b/c", "..", "g/..", "", "g/v\n"}) {
    EXPECT_FALSE(cache.ResourcesPath(bad)) << bad;
  }
  EXPECT_EQ(DiscoveryCache::DefaultRoot(boundary::Environment::FromMap({{"HOME", "/h"}})), "/h/.kube/cache");
  // The variable is taken as the cache root itself; ".kube/cache" is appended only to the home
  // directory.
  EXPECT_EQ(DiscoveryCache::DefaultRoot(boundary::Environment::FromMap({{"HOME", "/h"}, {"KUBECACHEDIR", "/k"}})),
            "/k");
}

TEST_F(DiscoveryTest, ColdLookupFillsTheCacheInTheSharedLayout) {
  auto client = Client();
  // The name is asked for in mixed case and matched against the lowercase plural the server lists;
  // the mapping then carries the server's spelling, which is what request paths need.
  auto mapping = client.ResourceFor("VirtualMachineWebConsoleRequests");
  ASSERT_TRUE(mapping) << mapping.error().message();
  EXPECT_EQ(mapping->group, "vm.orx.dev");
  EXPECT_EQ(mapping->version, "v1alpha2");
  EXPECT_EQ(mapping->resource, "virtualmachinewebconsolerequests");
  EXPECT_EQ(mapping->kind, "VirtualMachineWebConsoleRequest");
  EXPECT_TRUE(mapping->namespaced);
  EXPECT_EQ(mapping->PathPrefix(), "/apis/vm.orx.dev/v1alpha2");
  // Each tells the server how long the client waits, as the standard client does; /api and /apis
  // go out together, asking for the aggregated form first, and so do the lists after them.
  auto requests = api_.server().requests();
  // Two group documents and two lists. The lists can be requested only once the group documents
  // have named the versions, so positions 0 and 1 are always the first pair, while the order
  // within a pair is open.
  ASSERT_EQ(requests.size(), 4u);
  std::vector<std::string> first = {requests[0].target, requests[1].target};
  EXPECT_THAT(first, ::testing::UnorderedElementsAre("/api?timeout=32s", "/apis?timeout=32s"));
  for (int i : {0, 1}) EXPECT_EQ(requests[i].Header("Accept"), kAcceptDiscovery);
  std::vector<std::string> lists = {requests[2].target, requests[3].target};
  EXPECT_THAT(lists, ::testing::UnorderedElementsAre("/api/v1?timeout=32s", "/apis/vm.orx.dev/v1alpha2?timeout=32s"));
  // The lists are asked for as plain JSON; only /api and /apis have an aggregated form to offer.
  EXPECT_EQ(requests[2].Header("Accept"), "application/json, */*");

  auto groups = nlohmann::json::parse(ReadFile(HostDir() + "/servergroups.json"));
  EXPECT_EQ(groups["kind"], "APIGroupList");
  EXPECT_EQ(groups["apiVersion"], "v1");
  // The core group has an empty name and comes first. It is built from the versions in /api, since
  // /apis does not list it, and its group version is "v1" without a slash.
  EXPECT_EQ(groups["groups"][0]["name"], "");
  EXPECT_EQ(groups["groups"][0]["preferredVersion"]["groupVersion"], "v1");
  EXPECT_EQ(groups["groups"][1]["name"], "vm.orx.dev");
  auto resources = nlohmann::json::parse(ReadFile(HostDir() + "/vm.orx.dev/v1alpha2/serverresources.json"));
  EXPECT_EQ(resources["kind"], "APIResourceList");
  EXPECT_EQ(resources["groupVersion"], "vm.orx.dev/v1alpha2");
  EXPECT_EQ(resources["resources"].size(), 3u);
  EXPECT_EQ(nlohmann::json::parse(ReadFile(HostDir() + "/v1/serverresources.json"))["groupVersion"], "v1");

  struct stat st {};
  ASSERT_EQ(::stat((HostDir() + "/servergroups.json").c_str(), &st), 0);
  // The mode is compared exactly. Under a umask of 022, creating the file with 0660 alone would
  // leave 0640 and fail here.
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  ASSERT_EQ(::stat((HostDir() + "/vm.orx.dev").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0027, 0u);  // 0750 less the umask: never writable or readable by others
  // A finished file ends in ".json", so a name with ".json." inside it can only be a temporary one
  // that was not renamed or removed.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(HostDir())) {
    EXPECT_EQ(entry.path().filename().string().find(".json."), std::string::npos)
        << "temporary file left: " << entry.path();
  }
}

TEST_F(DiscoveryTest, WarmCacheNeedsNoRequest) {
  ASSERT_TRUE(Client().ResourceFor("virtualmachines"));
  auto before = api_.Paths().size();
  auto second = Client();
  auto mapping = second.ResourceFor("VIRTUALMACHINEWEBCONSOLEREQUESTS");
  ASSERT_TRUE(mapping) << mapping.error().message();
  // Checked from both sides: the client's own counter and the server's record must agree that
  // nothing was sent.
  EXPECT_EQ(second.server_requests(), 0);
  EXPECT_EQ(api_.Paths().size(), before);
}

TEST_F(DiscoveryTest, EachAnswerIsFoundOnceForTheClientsLife) {
  auto client = Client();
  ASSERT_TRUE(client.ResourceFor("virtualmachinewebconsolerequests"));
  ASSERT_FALSE(client.ResourceFor("Widgets"));
  // Taken after one found and one missing type, so any later growth means an answer was not
  // remembered.
  const auto requests = api_.Paths().size();
  // Neither the server nor the cache is asked again, for a found type or a missing one.
  std::filesystem::remove_all(HostDir());
  auto again = client.ResourceFor("virtualmachinewebconsolerequests");
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(again->group, "vm.orx.dev");
  auto missing = client.ResourceFor("Widgets");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "the server doesn't have a resource type \"Widgets\"");
  EXPECT_EQ(api_.Paths().size(), requests);
  // With the directory deleted, a look-up that went back to disk would miss, fetch and write the
  // files again. That it stays absent shows that both answers came from memory.
  EXPECT_FALSE(std::filesystem::exists(HostDir()));
}

TEST_F(DiscoveryTest, ExpiredOrCorruptFilesAreFetchedAgainAndRewritten) {
  ASSERT_TRUE(Client().ResourceFor("virtualmachines"));
  std::string groups = HostDir() + "/servergroups.json";
  std::string vm = HostDir() + "/vm.orx.dev/v1alpha2/serverresources.json";
  // Seven hours old: past the six hours a file stays fresh.
  timeval old[2] = {{::time(nullptr) - 7 * 3600, 0}, {::time(nullptr) - 7 * 3600, 0}};
  ASSERT_EQ(::utimes(groups.c_str(), old), 0);
  // This file is still fresh by its modification time, so only its unreadable content can cause
  // the new request.
  ASSERT_TRUE(testsupport::WriteFile(vm, "{corrupt"));
  auto client = Client();
  ASSERT_TRUE(client.ResourceFor("virtualmachines"));
  EXPECT_EQ(client.server_requests(), 3);  // /api, /apis, the corrupt group version; v1 comes from the cache
  EXPECT_EQ(nlohmann::json::parse(ReadFile(vm))["resources"].size(), 3u);
  struct stat st {};
  ::stat(groups.c_str(), &st);
  // The modification time has moved from seven hours ago to within the last minute, so the group
  // list was written again and not merely fetched.
  EXPECT_GT(st.st_mtime, ::time(nullptr) - 60);
}

TEST_F(DiscoveryTest, StaleCacheLackingTheTypeIsRefreshedOnce) {
  // The cache knows the group but not yet the new resource type.
  api_.Set(
      "/apis/vm.orx.dev/v1alpha2",
      R"({"kind":"APIResourceList","groupVersion":"vm.orx.dev/v1alpha2","resources":[{"name":"virtualmachines","namespaced":true,"kind":"VirtualMachine"}]})");
  // Fills the cache with the shorter list. Both files are then fresh by age, so the next client
  // has no reason to doubt them until a name is not found.
  ASSERT_TRUE(Client().ResourceFor("virtualmachines"));
  api_.Set("/apis/vm.orx.dev/v1alpha2", kVmResources);
  auto client = Client();
  auto mapping = client.ResourceFor("virtualmachinewebconsolerequests");
  ASSERT_TRUE(mapping) << mapping.error().message();
  // The first pass reads only the cache and sends nothing. The miss then triggers one full
  // refresh: /api, /apis, the list of v1 and the list of the machines' group, four requests.
  EXPECT_EQ(client.server_requests(), 4);

  auto unknown = client.ResourceFor("Widgets");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(), "the server doesn't have a resource type \"Widgets\"");
  // What this client fetched itself is trusted: no second round.
  EXPECT_EQ(client.server_requests(), 4);
  // To a new client the complete cache is still something it did not fetch itself, so a missing
  // type costs it one refresh before it may say no.
  auto fresh = Client();
  ASSERT_FALSE(fresh.ResourceFor("Widgets"));
  EXPECT_EQ(fresh.server_requests(), 4);  // one refresh of everything, then the answer
}

TEST_F(DiscoveryTest, PreferredVersionsComeFirst) {
  // Group a lists v1 first but prefers v2, and group b names no preference, so its only version
  // counts as preferred. The search order is therefore a/v2, b/v1, then a/v1.
  api_.Set("/apis", R"({"groups":[
    {"name":"a.example","versions":[{"groupVersion":"a.example/v1"},{"groupVersion":"a.example/v2"}],"preferredVersion":{"groupVersion":"a.example/v2"}},
    {"name":"b.example","versions":[{"groupVersion":"b.example/v1"}]}]})");
  api_.Set("/apis/a.example/v1", R"({"resources":[{"name":"gadgets","kind":"Gadget"},{"name":"old","kind":"Old"}]})");
  api_.Set("/apis/a.example/v2", R"({"resources":[{"name":"gadgets","kind":"Gadget","namespaced":true}]})");
  api_.Set("/apis/b.example/v1", R"({"resources":[{"name":"old","kind":"Old","namespaced":true}]})");
  auto client = Client();
  auto gadgets = client.ResourceFor("Gadgets");
  ASSERT_TRUE(gadgets);
  // Both versions of a have gadgets, and the preferred one is found although the server lists it
  // second.
  EXPECT_EQ(gadgets->version, "v2");
  // b's preferred version wins over a's other version.
  auto old = client.ResourceFor("old");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->group, "b.example");
  EXPECT_FALSE(client.ResourceFor("virtualmachines/status"));
}

TEST_F(DiscoveryTest, HostileGroupVersionsNeverLeaveTheCacheDirectory) {
  api_.Set("/apis", R"({"groups":[{"name":"evil","versions":[{"groupVersion":"../../../escape/v1"}]}]})");
  auto client = Client();
  EXPECT_FALSE(client.ResourceFor("anything"));
  EXPECT_FALSE(std::filesystem::exists(cache_.Join("escape")));
  // Three steps up from <root>/discovery/<host_port> lead to the parent of the root, so that is
  // where a file written under this group version would land. The check above covers a landing
  // place inside the root.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(cache_.path()).parent_path() / "escape"));
}

TEST_F(DiscoveryTest, GarbageDocumentsAndRefusalsAreErrors) {
  // Served with status 200 and a JSON content type, as Set does by default, so only the body can
  // show that it is no discovery document.
  api_.Set("/apis", "<html>proxy login</html>");
  auto client = Client();
  auto result = client.ResourceFor("virtualmachines");
  ASSERT_FALSE(result);
  // Without /apis there is no group list to search, so the look-up ends with this error alone and
  // makes no statement about the type.
  EXPECT_EQ(result.error().message(), "the server's answer to GET /apis is not a discovery document");
  api_.Set("/apis", std::string(R"({"groups":[)") + kVmGroup + "]}");
  api_.Set("/apis/vm.orx.dev/v1alpha2", "nonsense");
  // Here the group list is usable and just one list is not. The search goes on without it, and its
  // error is appended, because the type might have been in the part that could not be read.
  auto partial = Client().ResourceFor("virtualmachines");
  ASSERT_FALSE(partial);
  EXPECT_EQ(partial.error().message(),
            "the server doesn't have a resource type \"virtualmachines\"; unable to retrieve the complete list of "
            "server APIs: "
            "vm.orx.dev/v1alpha2: the server's answer to GET /apis/vm.orx.dev/v1alpha2 is not a discovery document");
}

// A valid document with one member nested a million levels deep once overflowed the stack when
// it was written to the cache.
TEST_F(DiscoveryTest, DeeplyNestedDocumentsAreRefusedBeforeTheyAreBuilt) {
  // A million opening and a million closing brackets balance, so the text is valid JSON and must
  // be refused for its depth, not for its syntax.
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  std::string resources = kVmResources;
  // Inserting before the final brace makes "extra" the last member of the outer object and leaves
  // the known members intact.
  resources.insert(resources.size() - 1, R"(,"extra":)" + deep);
  api_.Set("/apis/vm.orx.dev/v1alpha2", resources);
  auto result = Client().ResourceFor("virtualmachines");
  ASSERT_FALSE(result);
  // Searched for within the message, because a failed list is reported behind the look-up's own
  // text. The group list's failure further down is compared whole, since it stands alone.
  EXPECT_NE(
      result.error().message().find("the server's answer to GET /apis/vm.orx.dev/v1alpha2 is not a discovery document"),
      std::string::npos)
      << result.error().message();
  std::string group = kVmGroup;
  group.insert(group.size() - 1, R"(,"extra":)" + deep);
  api_.Set("/apis", R"({"groups":[)" + group + "]}");
  result = Client().ResourceFor("virtualmachines");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "the server's answer to GET /apis is not a discovery document");
}

TEST_F(DiscoveryTest, ResourceQueryWatchesTheNamedObjectOnTheSameConnection) {
  api_.server().routes().Get("/apis/vm.orx.dev/v1alpha2/namespaces/team/virtualmachinewebconsolerequests",
                             [](const httplib::Request&, httplib::Response& res) {
                               res.set_content(R"({"type":"MODIFIED","object":{"status":{"response":"r"}}})"
                                               "\n",
                                               "application/json");
                             });
  rest::RESTConfig config = kubetest::ConfigFor(api_.server());
  // The cache root goes into the environment as KUBECACHEDIR, so the clientset resolves types
  // against the test's directory and leaves the user's own cache alone.
  auto clientset = client::Clientset::New(config, boundary::Environment::FromMap({{"KUBECACHEDIR", cache_.path()}}));
  ASSERT_TRUE(clientset);
  client::ResourceQuery query(**clientset);
  query.Namespace("team").ResourceType("VirtualMachineWebConsoleRequests").Name("vm-1-abcde");
  auto watch = query.Watch("42");
  ASSERT_TRUE(watch) << watch.error().message();
  // The deadline bounds the wait, so a lost event fails the test instead of hanging it.
  auto next = (*watch)->Next(rest::Watch::Clock::now() + 10s);
  ASSERT_EQ(next.outcome, rest::Watch::Outcome::kEvent);
  EXPECT_EQ(next.event.object["status"]["response"], "r");
  auto requests = api_.server().requests();
  ASSERT_FALSE(requests.empty());
  // The path holds the server's lowercase plural in place of the name given to the query, and the
  // object's name becomes a field selector because a watch is made on the collection.
  EXPECT_EQ(requests.back().target,
            "/apis/vm.orx.dev/v1alpha2/namespaces/team/"
            "virtualmachinewebconsolerequests?fieldSelector=metadata.name=vm-1-abcde"
            "&resourceVersion=42&watch=true");
  // /api and /apis went out together, so over HTTP/1.1 on two connections; the watch opened none.
  std::set<int> discovery_ports;
  // The last request is the watch and is left out. Writing the condition as i + 1 < size avoids
  // subtracting from an unsigned size.
  for (std::size_t i = 0; i + 1 < requests.size(); ++i) discovery_ports.insert(requests[i].remote_port);
  EXPECT_LE(discovery_ports.size(), 2u);
  // The client's port identifies its connection, so finding the watch's port among the discovery
  // ports proves that the connection was used again.
  EXPECT_TRUE(discovery_ports.contains(requests.back().remote_port));
  client::ResourceQuery missing(**clientset);
  // The chained setters return the query itself, so an unknown type is reported by Watch, before
  // any watch request is made.
  auto refused = missing.Namespace("team").ResourceType("Nope").Name("x").Watch("1");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "the server doesn't have a resource type \"Nope\"");
}

// The aggregated form of a small cluster: the core group, apps, the machines' group with a newer
// and an older version, and an aggregated API whose only version is stale.
constexpr const char* kAggregatedCore = R"({"kind":"APIGroupDiscoveryList","items":[
  {"metadata":{"creationTimestamp":null},"versions":[{"version":"v1","freshness":"Current","resources":[
    {"resource":"pods","responseKind":{"group":"","version":"v1","kind":"Pod"},"scope":"Namespaced",
     "singularResource":"pod","verbs":["get","list"],"shortNames":["po"],
     "subresources":[{"subresource":"log","responseKind":{"group":"","version":"v1","kind":"Pod"},"verbs":["get"]}]}]}]}]})";
// Each group covers a case of the conversion: a subresource whose kind belongs to another group, a
// resource without a kind whose subresource has one, a second version beside the first, and a
// group whose only version is stale.
constexpr const char* kAggregatedApis = R"({"kind":"APIGroupDiscoveryList","items":[
  {"metadata":{"name":"apps"},"versions":[{"version":"v1","resources":[
    {"resource":"deployments","responseKind":{"group":"apps","version":"v1","kind":"Deployment"},"scope":"Namespaced",
     "singularResource":"deployment","verbs":["get"],
     "subresources":[{"subresource":"scale","responseKind":{"group":"autoscaling","version":"v1","kind":"Scale"},"verbs":["get"]}]},
    {"resource":"kindless","scope":"Cluster","verbs":["get"],
     "subresources":[{"subresource":"status","responseKind":{"group":"apps","version":"v1","kind":"Kindless"},"verbs":["get"]}]}]}]},
  {"metadata":{"name":"vm.orx.dev"},"versions":[
    {"version":"v1alpha2","resources":[
      {"resource":"virtualmachines","responseKind":{"group":"vm.orx.dev","version":"v1alpha2","kind":"VirtualMachine"},
       "scope":"Namespaced","singularResource":"virtualmachine","verbs":["get","list"],
       "subresources":[{"subresource":"status","responseKind":{"group":"vm.orx.dev","version":"v1alpha2","kind":"VirtualMachine"},"verbs":["get"]}]},
      {"resource":"virtualmachinewebconsolerequests",
       "responseKind":{"group":"vm.orx.dev","version":"v1alpha2","kind":"VirtualMachineWebConsoleRequest"},
       "scope":"Namespaced","singularResource":"virtualmachinewebconsolerequest","verbs":["create","get","watch"]}]},
    {"version":"v1alpha1","resources":[
      {"resource":"oldthings","responseKind":{"group":"vm.orx.dev","version":"v1alpha1","kind":"OldThing"},
       "scope":"Cluster","singularResource":"oldthing","verbs":["get"]}]}]},
  {"metadata":{"name":"metrics.k8s.io"},"versions":[{"version":"v1beta1","freshness":"Stale","resources":[]}]}]})";

// Keeps the order of the array, so comparisons check order as well as content. Every entry must
// hold the member as a string.
std::vector<std::string> Names(const nlohmann::json& list, const char* member) {
  std::vector<std::string> out;
  for (const auto& entry : list) out.push_back(entry[member]);
  return out;
}

TEST_F(DiscoveryTest, AggregatedAnswerIsTheWholeLookUpAndFillsTheCacheAsKubectlDoes) {
  for (const char* version : {"v2", "v2beta1"}) {
    SCOPED_TRACE(version);
    // The two rounds share one server and port, and so one host directory. Without this removal
    // the second round would be answered from the files of the first.
    std::filesystem::remove_all(cache_.Join("discovery"));
    // The server's record runs across both rounds, so each round counts from its own start.
    const auto before = api_.Paths().size();
    api_.SetAggregated(version, kAggregatedCore, kAggregatedApis);
    auto client = Client();
    auto mapping = client.ResourceFor("VirtualMachineWebConsoleRequests");
    ASSERT_TRUE(mapping) << mapping.error().message();
    EXPECT_EQ(mapping->PathPrefix(), "/apis/vm.orx.dev/v1alpha2");
    EXPECT_EQ(mapping->kind, "VirtualMachineWebConsoleRequest");
    EXPECT_TRUE(mapping->namespaced);
    // /api and /apis carry the resources of all groups in this form, so no list request follows.
    EXPECT_EQ(client.server_requests(), 2);
    EXPECT_EQ(api_.Paths().size() - before, 2u);

    // Stale versions are left out, as kubectl leaves them out; every other version has its list.
    auto groups = nlohmann::json::parse(ReadFile(HostDir() + "/servergroups.json"));
    EXPECT_EQ(groups["kind"], "APIGroupList");
    // The core group comes first, then the groups in the server's order. The metrics group stays
    // in the list even though its only version is dropped.
    EXPECT_EQ(Names(groups["groups"], "name"), (std::vector<std::string>{"", "apps", "vm.orx.dev", "metrics.k8s.io"}));
    // The aggregated documents name no preferred version; the first version listed takes that
    // place.
    EXPECT_EQ(groups["groups"][2]["preferredVersion"]["groupVersion"], "vm.orx.dev/v1alpha2");
    EXPECT_EQ(Names(groups["groups"][2]["versions"], "groupVersion"),
              (std::vector<std::string>{"vm.orx.dev/v1alpha2", "vm.orx.dev/v1alpha1"}));
    EXPECT_TRUE(groups["groups"][3]["versions"].empty());
    EXPECT_FALSE(std::filesystem::exists(HostDir() + "/metrics.k8s.io"));
    auto list = [&](const std::string& gv) {
      return nlohmann::json::parse(ReadFile(HostDir() + "/" + gv + "/serverresources.json"));
    };
    // Subresources are flattened into entries of their own, named "resource/subresource" and
    // placed right after their parent.
    EXPECT_EQ(Names(list("v1")["resources"], "name"), (std::vector<std::string>{"pods", "pods/log"}));
    // A resource that names no kind is left out; its subresource, which does, is kept.
    EXPECT_EQ(Names(list("apps/v1")["resources"], "name"),
              (std::vector<std::string>{"deployments", "deployments/scale", "kindless/status"}));
    auto vm = list("vm.orx.dev/v1alpha2");
    EXPECT_EQ(vm["kind"], "APIResourceList");
    EXPECT_EQ(vm["groupVersion"], "vm.orx.dev/v1alpha2");
    // The whole object is compared, so an extra or missing member fails too. "Namespaced" scope
    // has become a boolean, and group and version come from the response kind.
    EXPECT_EQ(vm["resources"][0],
              nlohmann::json::parse(R"({"name":"virtualmachines","singularName":"virtualmachine","namespaced":true,
                "group":"vm.orx.dev","version":"v1alpha2","kind":"VirtualMachine","verbs":["get","list"]})"));
    EXPECT_EQ(vm["resources"][1]["name"], "virtualmachines/status");
    // Entry 1 is "deployments/scale". Its group is that of its kind, autoscaling, and not apps,
    // under which it is served.
    EXPECT_EQ(list("apps/v1")["resources"][1]["group"], "autoscaling");

    // A type that is not found is reported together with the stale version, since the look-up
    // could not see what that version holds.
    auto missing = client.ResourceFor("Widgets");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(),
              "the server doesn't have a resource type \"Widgets\"; unable to retrieve the complete list of server "
              "APIs: metrics.k8s.io/v1beta1: stale GroupVersion discovery: metrics.k8s.io/v1beta1");

    // The next client has everything at hand, other versions too.
    auto warm = Client();
    // This type exists only in the older version, so finding it without a request shows that the
    // cache holds the lists of non-preferred versions too.
    auto old = warm.ResourceFor("oldthings");
    ASSERT_TRUE(old) << old.error().message();
    EXPECT_EQ(old->version, "v1alpha1");
    EXPECT_FALSE(old->namespaced);
    EXPECT_EQ(warm.server_requests(), 0);
  }
}

// `count` groups g0.example ... whose one version lists a resource of the same name; the
// machines' group comes after them.
void ServeManyGroups(DiscoveryServer& api, int count) {
  std::string groups;
  for (int i = 0; i < count; ++i) {
    std::string g = fmt::format("g{}.example", i);
    // Doubled braces are literal ones to fmt. Each entry ends with a comma, which is valid because
    // the machines' group always follows, even when count is 0.
    groups += fmt::format(R"({{"name":"{0}","versions":[{{"groupVersion":"{0}/v1"}}]}},)", g);
    api.Set(fmt::format("/apis/{}/v1", g),
            fmt::format(R"({{"resources":[{{"name":"things{}","kind":"Thing","namespaced":true}}]}})", i));
  }
  // Set after the lists, so every group version it names already has a document to serve.
  api.Set("/apis", R"({"groups":[)" + groups + kVmGroup + "]}");
}

TEST_F(DiscoveryTest, WithoutTheAggregatedFormEveryListIsFetchedBoundedInParallel) {
  // Thirty generated groups, the machines' group and the core group make 32 lists; with /api and
  // /apis that is 34 requests.
  constexpr int kGroups = 30;
  ServeManyGroups(api_, kGroups);
  // Holding each list for 40 ms makes parallel requests overlap at the server; answered at once,
  // they might never be seen together.
  api_.DelayLists(std::chrono::milliseconds(40));
  auto client = Client();
  auto mapping = client.ResourceFor("virtualmachinewebconsolerequests");
  ASSERT_TRUE(mapping) << mapping.error().message();
  EXPECT_EQ(mapping->group, "vm.orx.dev");
  // All lists, not only those the search needed, so that kubectl finds the cache complete.
  EXPECT_EQ(client.server_requests(), 2 + 1 + kGroups + 1);
  for (int i = 0; i < kGroups; ++i) {
    EXPECT_TRUE(std::filesystem::exists(HostDir() + fmt::format("/g{}.example/v1/serverresources.json", i))) << i;
  }
  // More than one at a time shows that the lists run in parallel, and the upper bound holds the
  // client to its own limit even with 32 waiting.
  EXPECT_GT(api_.most_lists_at_once(), 1);
  EXPECT_LE(api_.most_lists_at_once(), static_cast<int>(kMaxListsInFlight));
  // The order of the search is the server's, whatever order the answers came in.
  auto first = Client().ResourceFor("things7");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->group, "g7.example");
}

TEST_F(DiscoveryTest, AListThatFailsAmongManyIsReportedAsBeforeAndFetchedAgainAlone) {
  ServeManyGroups(api_, 12);
  // A Status document with code 500. Its message ends up in the look-up's error text and its code
  // in http_status().
  api_.Set("/apis/g3.example/v1",
           R"({"kind":"Status","apiVersion":"v1","status":"Failure","message":"etcdserver: request timed out",
               "reason":"InternalError","code":500})",
           500);
  auto client = Client();
  // Found in a later group: the failure does not matter.
  ASSERT_TRUE(client.ResourceFor("virtualmachines"));
  auto missing = client.ResourceFor("Widgets");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(),
            "the server doesn't have a resource type \"Widgets\"; unable to retrieve the complete list of server "
            "APIs: g3.example/v1: etcdserver: request timed out");
  EXPECT_EQ(missing.error().http_status(), 500);
  // A failed list leaves no file behind, so the next client sees a gap for this group version and
  // not an empty list.
  EXPECT_FALSE(std::filesystem::exists(HostDir() + "/g3.example/v1/serverresources.json"));

  api_.Set("/apis/g3.example/v1", R"({"resources":[{"name":"widgets","kind":"Widget"}]})");
  // Marks where the next client's requests begin. The cached group list and the other lists need
  // none, so the slice from here on must hold just the list that failed.
  const auto before = api_.Paths().size();
  auto next = Client();
  auto widgets = next.ResourceFor("Widgets");
  ASSERT_TRUE(widgets) << widgets.error().message();
  EXPECT_EQ(widgets->group, "g3.example");
  auto paths = api_.Paths();
  EXPECT_EQ(std::vector<std::string>(paths.begin() + static_cast<long>(before), paths.end()),
            std::vector<std::string>{"/apis/g3.example/v1?timeout=32s"});
}

TEST_F(DiscoveryTest, PrefetchedGroupListsAreTakenUpByTheLookUp) {
  api_.SetAggregated("v2", kAggregatedCore, kAggregatedApis);
  rest::RESTConfig config = kubetest::ConfigFor(api_.server());
  auto transport = *transport::Transport::New(config.transport, boundary::Environment::FromMap({}));
  // The client is built on a transport the test keeps, so that another REST client can send its
  // request over the same one.
  DiscoveryClient client(rest::RESTClient(transport), DiscoveryCache(cache_.path(), config.transport.host));
  client.Prefetch();
  // The second call finds the first pair already on its way and sends nothing more, so the counter
  // stays at two.
  client.Prefetch();
  EXPECT_EQ(client.server_requests(), 2);
  // Another request of the run carries them along.
  (void)rest::RESTClient(transport).Get().AbsPath({"/api/v1"}).Do();
  ASSERT_TRUE(client.ResourceFor("virtualmachines"));
  // Prefetched requests are counted when they are sent, so an unchanged count means that the
  // look-up used those answers and did not ask again.
  EXPECT_EQ(client.server_requests(), 2);
  // The core list appears once and without a timeout parameter: it is the test's own request, not
  // one made by discovery.
  EXPECT_THAT(api_.Paths(), ::testing::UnorderedElementsAre("/api?timeout=32s", "/apis?timeout=32s", "/api/v1"));
  // With the group list in the cache there is nothing to send ahead.
  auto warm = Client();
  warm.Prefetch();
  EXPECT_EQ(warm.server_requests(), 0);
}

TEST(DiscoveryDocuments, AggregatedContentTypes) {
  // A type counts as aggregated only if the media type is JSON and group, version and kind are all
  // present with known values. A missing version is refused just like the unknown "v3".
  const std::pair<const char*, bool> cases[] = {
      {"application/json;g=apidiscovery.k8s.io;v=v2;as=APIGroupDiscoveryList", true},
      {"application/json;g=apidiscovery.k8s.io;v=v2beta1;as=APIGroupDiscoveryList", true},
      // In any order, with blanks, other parameters and quoted values, as proxies may pass them on.
      {"Application/JSON; as=APIGroupDiscoveryList; v=\"v2\"; g=apidiscovery.k8s.io; charset=utf-8", true},
      {"application/json", false},
      {"application/json;g=apidiscovery.k8s.io;v=v3;as=APIGroupDiscoveryList", false},
      {"application/json;g=apidiscovery.k8s.io;as=APIGroupDiscoveryList", false},
      {"text/plain;g=apidiscovery.k8s.io;v=v2;as=APIGroupDiscoveryList", false},
      {"", false},
  };
  for (const auto& [type, aggregated] : cases) EXPECT_EQ(IsAggregatedDiscovery(type), aggregated) << type;
  // The shape is checked before anything is taken from it.
  for (const char* bad : {R"({"items":{}})", R"({"items":[{"versions":[{"resources":[]}]}]})",
                          R"({"items":[{"versions":[{"version":"v1","resources":[{"verbs":["get"]}]}]}]})",
                          R"({"items":[{"versions":[{"version":"v1","resources":{}}]}]})", "[]"}) {
    // In turn: items as an object, a version without its name, a resource without its name,
    // resources as an object, and an array at the top. One bad entry refuses the whole document.
    EXPECT_FALSE(DecodeAggregated(bad)) << bad;
  }
}

// A required list missing, or a member of another form than the standard client reads, and the
// text is no discovery document; members it does not know are no concern.
TEST(DiscoveryDocuments, ClassicDocumentsHoldTheirListsAndMembersOfTheirForms) {
  // An empty "groups" list is valid while an absent one is not, which tells a server without
  // groups from a body that is something else. Each group needs its "versions" list, and a group
  // version may not be empty.
  const std::pair<const char*, bool> groups[] = {
      {R"({"groups":[{"name":"a","versions":[{"groupVersion":"a/v1"}],"future":{}}]})", true},
      {R"({"groups":[]})", true},
      {R"({})", false},
      {R"({"groups":[{"name":"a"}]})", false},
      {R"({"groups":[{"name":"a","versions":[{"groupVersion":""}]}]})", false},
      {R"({"groups":[{"name":5,"versions":[]}]})", false},
      {R"({"groups":[{"name":"a","versions":[],"preferredVersion":"v1"}]})", false},
  };
  for (const auto& [text, ok] : groups) EXPECT_EQ(DecodeGroups(text).has_value(), ok) << text;
  auto preferred =
      DecodeGroups(R"({"groups":[{"name":"a","versions":[{"groupVersion":"a/v2"},{"groupVersion":"a/v1"}]}]})");
  ASSERT_TRUE(preferred);
  EXPECT_EQ((*preferred)[0].preferred, "a/v2") << "the first version when the server names none";

  // Only the name is required here: the first case has no kind and is accepted. Optional members
  // must still have the right type, down to each verb in the list.
  const std::pair<const char*, bool> resources[] = {
      {R"({"resources":[{"name":"pods","namespaced":true,"verbs":["get"]}]})", true},
      {R"({"resources":[{"namespaced":true}]})", false},
      {R"({"resources":[{"name":"pods","namespaced":"yes"}]})", false},
      {R"({"resources":[{"name":"pods","verbs":["get",1]}]})", false},
      {R"({"resources":{}})", false},
  };
  for (const auto& [text, ok] : resources) EXPECT_EQ(DecodeResources(text).has_value(), ok) << text;
  EXPECT_EQ(DecodeVersions(R"({"versions":["v1"]})"), (std::vector<std::string>{"v1"}));
  // One null refuses the whole list; it is not skipped with "v1" kept.
  EXPECT_FALSE(DecodeVersions(R"({"versions":["v1",null]})"));
}

}  // namespace
}  // namespace orx::kube::discovery
