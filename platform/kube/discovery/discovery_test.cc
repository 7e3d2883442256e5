// Resource type lookup through discovery and the disk cache shared with the standard
// command-line client.
#include "platform/kube/discovery/discovery.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <mutex>

#include "platform/kube/client/clientset.h"
#include "platform/kube/client/resource_query.h"
#include "tests/support/kube/rest_config_for.h"
#include "tests/support/temp_dir.h"

namespace orx::kube::discovery {
namespace {

using namespace std::chrono_literals;
using kubetest::HttpsServer;
using testsupport::ReadFile;
using testsupport::TempDir;

constexpr const char* kVmGroup =
    R"({"name":"vm.orx.dev","versions":[{"groupVersion":"vm.orx.dev/v1alpha2","version":"v1alpha2"}],
  "preferredVersion":{"groupVersion":"vm.orx.dev/v1alpha2","version":"v1alpha2"}})";
constexpr const char* kVmResources =
    R"({"kind":"APIResourceList","apiVersion":"v1","groupVersion":"vm.orx.dev/v1alpha2","resources":[
  {"name":"virtualmachines","singularName":"virtualmachine","namespaced":true,"kind":"VirtualMachine","verbs":["get","list"]},
  {"name":"virtualmachinewebconsolerequests","singularName":"virtualmachinewebconsolerequest","namespaced":true,
   "kind":"VirtualMachineWebConsoleRequest","verbs":["create","get","list","watch"]},
  {"name":"virtualmachines/status","singularName":"","namespaced":true,"kind":"VirtualMachine","verbs":["get"]}]})";

// An API server whose discovery documents the test can change while it runs.
class DiscoveryServer {
 public:
  DiscoveryServer() {
    auto& r = server_.routes();
    r.Get("/api", [this](const httplib::Request&, httplib::Response& res) { Answer(res, "/api"); });
    r.Get("/apis", [this](const httplib::Request&, httplib::Response& res) { Answer(res, "/apis"); });
    r.Get(R"(/api/v1)", [this](const httplib::Request&, httplib::Response& res) { Answer(res, "/api/v1"); });
    r.Get(R"(/apis/([^/]+)/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      Answer(res, "/apis/" + std::string(req.matches[1]) + "/" + std::string(req.matches[2]));
    });
    Set("/api", R"({"kind":"APIVersions","versions":["v1"]})");
    Set("/api/v1",
        R"({"kind":"APIResourceList","groupVersion":"v1","resources":[{"name":"pods","namespaced":true,"kind":"Pod"}]})");
    Set("/apis", std::string(R"({"kind":"APIGroupList","apiVersion":"v1","groups":[)") + kVmGroup + "]}");
    Set("/apis/vm.orx.dev/v1alpha2", kVmResources);
    server_.Start();
  }
  void Set(const std::string& path, const std::string& body) {
    std::lock_guard lock(mutex_);
    docs_[path] = body;
  }
  HttpsServer& server() { return server_; }
  std::vector<std::string> Paths() const {
    std::vector<std::string> out;
    for (const auto& r : server_.requests()) out.push_back(r.target);
    return out;
  }

 private:
  void Answer(httplib::Response& res, const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = docs_.find(path);
    if (it == docs_.end()) {
      res.status = 404;
      return;
    }
    res.set_content(it->second, "application/json");
  }
  HttpsServer server_;
  std::mutex mutex_;
  std::map<std::string, std::string> docs_;
};

class DiscoveryTest : public ::testing::Test {
 protected:
  DiscoveryClient Client() {
    rest::RESTConfig config = kubetest::ConfigFor(api_.server());
    return DiscoveryClient(
        rest::RESTClient(*transport::Transport::New(config.TransportConfig(), boundary::Environment::FromMap({}))),
        DiscoveryCache(cache_.path(), config.host));
  }
  std::string HostDir() { return cache_.Join("discovery/127.0.0.1_" + std::to_string(api_.server().port())); }

  DiscoveryServer api_;
  TempDir cache_{"kube-cache-test"};
};

TEST(DiscoveryCacheLayout, DirectoryNamesAndPaths) {
  EXPECT_EQ(DiscoveryCache::HostDirName("https://127.0.0.1:6443"), "127.0.0.1_6443");
  EXPECT_EQ(DiscoveryCache::HostDirName("http://api.example.com"), "api.example.com");
  EXPECT_EQ(DiscoveryCache::HostDirName("https://[::1]:6443"), "___1__6443");
  EXPECT_EQ(DiscoveryCache::HostDirName("https://h:1/prefix/../x"), "h_1_prefix_.._x");
  EXPECT_EQ(DiscoveryCache::HostDirName(".."), "_..");
  DiscoveryCache cache("/c", "https://h:1");
  EXPECT_EQ(cache.GroupsPath(), "/c/discovery/h_1/servergroups.json");
  EXPECT_EQ(*cache.ResourcesPath("v1"), "/c/discovery/h_1/v1/serverresources.json");
  EXPECT_EQ(*cache.ResourcesPath("vm.orx.dev/v1alpha2"), "/c/discovery/h_1/vm.orx.dev/v1alpha2/serverresources.json");
  for (const char* bad : {"../../etc/v1", "/abs/v1", "a/b/c", "..", "g/..", "", "g/v\n"}) {
    EXPECT_FALSE(cache.ResourcesPath(bad)) << bad;
  }
  EXPECT_EQ(DiscoveryCache::DefaultRoot(boundary::Environment::FromMap({{"HOME", "/h"}})), "/h/.kube/cache");
  EXPECT_EQ(DiscoveryCache::DefaultRoot(boundary::Environment::FromMap({{"HOME", "/h"}, {"KUBECACHEDIR", "/k"}})),
            "/k");
}

TEST_F(DiscoveryTest, ColdLookupFillsTheCacheInTheSharedLayout) {
  auto client = Client();
  auto mapping = client.ResourceFor("VirtualMachineWebConsoleRequests");
  ASSERT_TRUE(mapping) << mapping.error().message();
  EXPECT_EQ(mapping->group, "vm.orx.dev");
  EXPECT_EQ(mapping->version, "v1alpha2");
  EXPECT_EQ(mapping->resource, "virtualmachinewebconsolerequests");
  EXPECT_EQ(mapping->kind, "VirtualMachineWebConsoleRequest");
  EXPECT_TRUE(mapping->namespaced);
  EXPECT_EQ(mapping->PathPrefix(), "/apis/vm.orx.dev/v1alpha2");
  // Each tells the server how long the client waits, as the standard client does.
  EXPECT_EQ(api_.Paths(), (std::vector<std::string>{"/api?timeout=32s", "/apis?timeout=32s", "/api/v1?timeout=32s",
                                                    "/apis/vm.orx.dev/v1alpha2?timeout=32s"}));

  auto groups = nlohmann::json::parse(ReadFile(HostDir() + "/servergroups.json"));
  EXPECT_EQ(groups["kind"], "APIGroupList");
  EXPECT_EQ(groups["apiVersion"], "v1");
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
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  ASSERT_EQ(::stat((HostDir() + "/vm.orx.dev").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0027, 0u);  // 0750 less the umask: never writable or readable by others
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
  EXPECT_EQ(second.server_requests(), 0);
  EXPECT_EQ(api_.Paths().size(), before);
}

TEST_F(DiscoveryTest, EachAnswerIsFoundOnceForTheClientsLife) {
  auto client = Client();
  ASSERT_TRUE(client.ResourceFor("virtualmachinewebconsolerequests"));
  ASSERT_FALSE(client.ResourceFor("Widgets"));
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
  EXPECT_FALSE(std::filesystem::exists(HostDir()));
}

TEST_F(DiscoveryTest, ExpiredOrCorruptFilesAreFetchedAgainAndRewritten) {
  ASSERT_TRUE(Client().ResourceFor("virtualmachines"));
  std::string groups = HostDir() + "/servergroups.json";
  std::string vm = HostDir() + "/vm.orx.dev/v1alpha2/serverresources.json";
  // Seven hours old: past the six hours a file stays fresh.
  timeval old[2] = {{::time(nullptr) - 7 * 3600, 0}, {::time(nullptr) - 7 * 3600, 0}};
  ASSERT_EQ(::utimes(groups.c_str(), old), 0);
  ASSERT_TRUE(testsupport::WriteFile(vm, "{corrupt"));
  auto client = Client();
  ASSERT_TRUE(client.ResourceFor("virtualmachines"));
  EXPECT_EQ(client.server_requests(), 3);  // /api, /apis, the corrupt group version; v1 comes from the cache
  EXPECT_EQ(nlohmann::json::parse(ReadFile(vm))["resources"].size(), 3u);
  struct stat st {};
  ::stat(groups.c_str(), &st);
  EXPECT_GT(st.st_mtime, ::time(nullptr) - 60);
}

TEST_F(DiscoveryTest, StaleCacheLackingTheTypeIsRefreshedOnce) {
  // The cache knows the group but not yet the new resource type.
  api_.Set(
      "/apis/vm.orx.dev/v1alpha2",
      R"({"kind":"APIResourceList","groupVersion":"vm.orx.dev/v1alpha2","resources":[{"name":"virtualmachines","namespaced":true,"kind":"VirtualMachine"}]})");
  ASSERT_TRUE(Client().ResourceFor("virtualmachines"));
  api_.Set("/apis/vm.orx.dev/v1alpha2", kVmResources);
  auto client = Client();
  auto mapping = client.ResourceFor("virtualmachinewebconsolerequests");
  ASSERT_TRUE(mapping) << mapping.error().message();
  EXPECT_EQ(client.server_requests(), 4);

  auto unknown = client.ResourceFor("Widgets");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(), "the server doesn't have a resource type \"Widgets\"");
  // What this client fetched itself is trusted: no second round.
  EXPECT_EQ(client.server_requests(), 4);
  auto fresh = Client();
  ASSERT_FALSE(fresh.ResourceFor("Widgets"));
  EXPECT_EQ(fresh.server_requests(), 4);  // one refresh of everything, then the answer
}

TEST_F(DiscoveryTest, PreferredVersionsComeFirst) {
  api_.Set("/apis", R"({"groups":[
    {"name":"a.example","versions":[{"groupVersion":"a.example/v1"},{"groupVersion":"a.example/v2"}],"preferredVersion":{"groupVersion":"a.example/v2"}},
    {"name":"b.example","versions":[{"groupVersion":"b.example/v1"}]}]})");
  api_.Set("/apis/a.example/v1", R"({"resources":[{"name":"gadgets","kind":"Gadget"},{"name":"old","kind":"Old"}]})");
  api_.Set("/apis/a.example/v2", R"({"resources":[{"name":"gadgets","kind":"Gadget","namespaced":true}]})");
  api_.Set("/apis/b.example/v1", R"({"resources":[{"name":"old","kind":"Old","namespaced":true}]})");
  auto client = Client();
  auto gadgets = client.ResourceFor("Gadgets");
  ASSERT_TRUE(gadgets);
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
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(cache_.path()).parent_path() / "escape"));
}

TEST_F(DiscoveryTest, GarbageDocumentsAndRefusalsAreErrors) {
  api_.Set("/apis", "<html>proxy login</html>");
  auto client = Client();
  auto result = client.ResourceFor("virtualmachines");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "the server's answer to GET /apis is not a discovery document");
  api_.Set("/apis", std::string(R"({"groups":[)") + kVmGroup + "]}");
  api_.Set("/apis/vm.orx.dev/v1alpha2", "nonsense");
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
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  std::string resources = kVmResources;
  resources.insert(resources.size() - 1, R"(,"extra":)" + deep);
  api_.Set("/apis/vm.orx.dev/v1alpha2", resources);
  auto result = Client().ResourceFor("virtualmachines");
  ASSERT_FALSE(result);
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
  auto clientset = client::Clientset::New(config, boundary::Environment::FromMap({{"KUBECACHEDIR", cache_.path()}}));
  ASSERT_TRUE(clientset);
  client::ResourceQuery query(**clientset);
  query.Namespace("team").ResourceType("VirtualMachineWebConsoleRequests").Name("vm-1-abcde");
  auto watch = query.Watch("42");
  ASSERT_TRUE(watch) << watch.error().message();
  auto next = (*watch)->Next(rest::Watch::Clock::now() + 10s);
  ASSERT_EQ(next.outcome, rest::Watch::Outcome::kEvent);
  EXPECT_EQ(next.event.object["status"]["response"], "r");
  auto requests = api_.server().requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().target,
            "/apis/vm.orx.dev/v1alpha2/namespaces/team/"
            "virtualmachinewebconsolerequests?fieldSelector=metadata.name=vm-1-abcde"
            "&resourceVersion=42&watch=true");
  for (const auto& r : requests) EXPECT_EQ(r.remote_port, requests.front().remote_port) << r.target;
  client::ResourceQuery missing(**clientset);
  auto refused = missing.Namespace("team").ResourceType("Nope").Name("x").Watch("1");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "the server doesn't have a resource type \"Nope\"");
}

}  // namespace
}  // namespace orx::kube::discovery
