// The client against the development cluster, with the kubeconfig it writes, and the discovery
// cache shared with the real kubectl in both directions.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/crypto/base64.h"
#include "platform/crypto/public_key_pem.h"
#include "platform/crypto/rsa_key.h"
#include "platform/crypto/rsa_oaep.h"
#include "platform/kube/client/config_flags.h"
#include "platform/kube/client/resource_query.h"
#include "platform/kube/rest/api_errors.h"
#include "tests/support/dev_cluster.h"

namespace orx::kube::client {
namespace {

using namespace std::chrono_literals;
using testsupport::DevCluster;
using testsupport::RunProgram;

// GoogleTest builds a new fixture object for each test, so each one has its own cluster, and the
// counts taken from the request log are not mixed with those of other tests.
class DevClusterTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(cluster_.Start()) << cluster_.ServerLog(); }

  // The environment a user of this cluster has: its kubeconfig, cache directory and home.
  boundary::Environment Env() const {
    std::map<std::string, std::string> vars = {{"PATH", "/usr/local/bin:/usr/bin:/bin"}};
    for (const auto& [name, value] : cluster_.ClientEnv()) {
      // A variable without a value is left out of the map, so the client sees it as unset, not as
      // empty.
      if (value) vars[name] = *value;
    }
    return boundary::Environment::FromMap(vars);
  }
  testsupport::RunResult Kubectl(std::vector<std::string> args) {
    args.insert(args.begin(), "kubectl");
    testsupport::RunOptions run;
    run.argv = args;
    run.env = cluster_.ClientEnv();
    return RunProgram(run);
  }
  // Counts the logged requests for discovery documents. The tests take the count before and after
  // a step to prove that the step was served from the cache.
  long DiscoveryRequests() const {
    auto log = cluster_.RequestLog();
    return std::count_if(log.begin(), log.end(), [](const std::string& line) {
      // The path must be followed by "?" or by the end of the line, so " /api/v1?timeout=32s"
      // counts while " /api/v1/namespaces" does not. The leading space keeps a match from starting
      // in the middle of a longer path.
      return line.find(" /api?") != std::string::npos || line.find(" /apis?") != std::string::npos ||
             line.ends_with(" /api") || line.ends_with(" /apis") ||
             line.find(" /apis/vm.orx.dev/v1alpha2?") != std::string::npos ||
             line.ends_with(" /apis/vm.orx.dev/v1alpha2") || line.find(" /api/v1?") != std::string::npos ||
             line.ends_with(" /api/v1");
    });
  }
  bool HaveKubectl() {
    testsupport::RunOptions run;
    // With --client, kubectl prints its own version without asking a server.
    run.argv = {"kubectl", "version", "--client"};
    return RunProgram(run).ok();
  }
  static testsupport::DevClusterOptions Options() {
    testsupport::DevClusterOptions options;
    options.machines.emplace_back("web-1");
    options.stop_after = std::chrono::seconds(120);
    return options;
  }

  DevCluster cluster_{Options()};
};

TEST_F(DevClusterTest, ReadsMachinesWithTheWrittenKubeconfig) {
  ConfigFlags flags(Env());
  auto ns = flags.ToRawKubeConfigLoader().Namespace();
  ASSERT_TRUE(ns) << ns.error().message();
  auto clientset = flags.ToClientset();
  ASSERT_TRUE(clientset) << clientset.error().message();
  auto vm = (*clientset)
                ->rest()
                .Get()
                .AbsPath({"/apis/vm.orx.dev", "v1alpha2"})
                .Namespace(*ns)
                .Resource("virtualmachines")
                .Name("web-1")
                .Do();
  ASSERT_TRUE(vm.ok()) << vm.error->message();
  EXPECT_EQ(nlohmann::json::parse(vm.body)["metadata"]["name"], "web-1");
  auto missing = (*clientset)
                     ->rest()
                     .Get()
                     .AbsPath({"/apis/vm.orx.dev", "v1alpha2"})
                     .Namespace(*ns)
                     .Resource("virtualmachines")
                     .Name("nope")
                     .Do();
  ASSERT_FALSE(missing.ok());
  // The failed call must give both a typed error and the server's body, so that callers can still
  // read the details.
  EXPECT_TRUE(rest::IsNotFound(*missing.error));
  EXPECT_FALSE(missing.body.empty());
  // The machine name exists, but in another namespace. The cluster must answer that access is
  // forbidden, not that the object is missing.
  auto other = (*clientset)
                   ->rest()
                   .Get()
                   .AbsPath({"/apis/vm.orx.dev", "v1alpha2"})
                   .Namespace("elsewhere")
                   .Resource("virtualmachines")
                   .Name("web-1")
                   .Do();
  ASSERT_FALSE(other.ok());
  EXPECT_TRUE(rest::IsForbidden(*other.error)) << other.error->message();
}

TEST_F(DevClusterTest, OurLookupUsesTheCacheKubectlWrote) {
  if (!HaveKubectl()) GTEST_SKIP() << "kubectl is not on PATH";
  // Listing all resources makes kubectl fetch the discovery documents and write them to the cache
  // that the client reads below.
  auto listed = Kubectl({"api-resources"});
  ASSERT_TRUE(listed.ok()) << listed.Describe();
  ASSERT_NE(listed.out.find("virtualmachinewebconsolerequests"), std::string::npos);
  long before = DiscoveryRequests();
  // If nothing had been counted here, the equality at the end would hold without proving anything.
  ASSERT_GT(before, 0);

  ConfigFlags flags(Env());
  auto clientset = flags.ToClientset();
  ASSERT_TRUE(clientset) << clientset.error().message();
  // The mixed-case plural must resolve to the same resource that kubectl lists in lower case.
  auto mapping = (*clientset)->discovery().ResourceFor("VirtualMachineWebConsoleRequests");
  ASSERT_TRUE(mapping) << mapping.error().message();
  EXPECT_EQ(mapping->PathPrefix(), "/apis/vm.orx.dev/v1alpha2");
  // Checked from both sides: the client's own counter, and the log of the server.
  EXPECT_EQ((*clientset)->discovery().server_requests(), 0);
  EXPECT_EQ(DiscoveryRequests(), before);
}

TEST_F(DevClusterTest, KubectlUsesTheCacheWeWrote) {
  if (!HaveKubectl()) GTEST_SKIP() << "kubectl is not on PATH";
  ConfigFlags flags(Env());
  auto clientset = flags.ToClientset();
  ASSERT_TRUE(clientset) << clientset.error().message();
  // This lookup fills the cache; kubectl must then find the resource without a discovery request
  // of its own.
  ASSERT_TRUE((*clientset)->discovery().ResourceFor("virtualmachines"));
  long before = DiscoveryRequests();
  auto listed = Kubectl({"get", "virtualmachines"});
  ASSERT_TRUE(listed.ok()) << listed.Describe();
  EXPECT_NE(listed.out.find("web-1"), std::string::npos);
  EXPECT_EQ(DiscoveryRequests(), before) << testing::PrintToString(cluster_.RequestLog());
}

TEST_F(DevClusterTest, WatchFromTheCreatedVersionSeesTheControllersAnswer) {
  ConfigFlags flags(Env());
  auto ns = flags.ToRawKubeConfigLoader().Namespace().value_or("");
  auto clientset = *flags.ToClientset();
  // 2048 bits is the least the controller accepts; with a smaller key the request would stay
  // unanswered and the watch would run into its deadline.
  auto key = crypto::GenerateRsaKey(2048);
  ASSERT_TRUE(key);
  auto pem = crypto::EncodePublicKeyPem(*key->Public());
  ASSERT_TRUE(pem);
  // With generateName the server chooses the name, so it is read back from the created object.
  nlohmann::json request = {{"apiVersion", "vm.orx.dev/v1alpha2"},
                            {"kind", "VirtualMachineWebConsoleRequest"},
                            {"metadata", {{"generateName", "web-1-"}}},
                            {"spec", {{"name", "web-1"}, {"publicKey", *pem}}}};
  auto created = clientset->rest()
                     .Post()
                     .AbsPath({"/apis/vm.orx.dev", "v1alpha2"})
                     .Namespace(ns)
                     .Resource("VirtualMachineWebConsoleRequests")
                     .Body(request.dump())
                     .Do();
  ASSERT_TRUE(created.ok()) << created.error->message();
  auto object = nlohmann::json::parse(created.body);
  std::string name = object["metadata"]["name"];
  ResourceQuery query(*clientset);
  query.Namespace(ns).ResourceType("VirtualMachineWebConsoleRequests").Name(name);
  // Starting at the version of the created object leaves no gap: an answer written before the
  // watch opens is still delivered.
  auto watch = query.Watch(object["metadata"]["resourceVersion"].get<std::string>());
  ASSERT_TRUE(watch) << watch.error().message();
  // One deadline for the whole loop, not a new 30 s for each event.
  auto deadline = rest::Watch::Clock::now() + 30s;
  std::string response;
  while (response.empty()) {
    auto next = (*watch)->Next(deadline);
    ASSERT_EQ(next.outcome, rest::Watch::Outcome::kEvent);
    auto map = rest::ObjectToMap(next.event);
    ASSERT_TRUE(map);
    EXPECT_EQ((*map)["metadata"]["name"], name);
    // A status without a response yields an empty string, and the loop goes on to the next event.
    if (next.event.type == "MODIFIED") response = (*map)["status"].value("response", "");
  }
  auto decoded = crypto::Base64Decode(response);
  ASSERT_TRUE(decoded);
  // Decryption succeeds only with the private half of the key that was posted, so this ties the
  // answer to this request.
  EXPECT_TRUE(crypto::OaepSha512Decrypt(*key, *decoded));
  (*watch)->Stop();
  // After Stop, Next must report the closed watch rather than a timeout.
  EXPECT_EQ((*watch)->Next(rest::Watch::Clock::now() + 1s).outcome, rest::Watch::Outcome::kClosed);
}

}  // namespace
}  // namespace orx::kube::client
