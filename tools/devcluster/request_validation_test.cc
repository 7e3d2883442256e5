// What the server refuses on create, and what the controller leaves unanswered.
#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <thread>

#include "platform/crypto/pem.h"
#include "tests/support/dev_cluster.h"
#include "tools/devcluster/api_client.h"
#include "tools/devcluster/request_helpers.h"

namespace orx::devcluster::testing {
namespace {

using testsupport::DevCluster;
using testsupport::DevClusterOptions;

// Runs against a started server and pairs each kind of bad body with its status: 400 or 415 when
// it cannot be decoded as this resource, 422 when it decodes but its fields are invalid.
TEST(RequestValidationTest, RefusesMalformedRequestsWithTheRightStatus) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start().has_value());
  ApiClient client(cluster);
  std::string pem = NewKeyPair().public_pem;
  Json good = Json::parse(RequestBody("web-1", pem));
  // Copies the good body and applies one change, so that each case fails for that reason alone.
  auto with = [&](auto change) {
    Json body = good;
    change(body);
    return body.dump();
  };
  const struct {
    std::string name, body, content_type;
    int code;
    std::string reason;
  } cases[] = {
      {"not JSON", "{", "application/json", 400, "BadRequest"},
      {"not an object", "[]", "application/json", 400, "BadRequest"},
      {"YAML", "kind: x", "application/yaml", 415, "UnsupportedMediaType"},
      {"other kind", with([](Json& b) { b["kind"] = "VirtualMachine"; }), "application/json", 400, "BadRequest"},
      {"namespace mismatch", with([](Json& b) { b["metadata"]["namespace"] = "other"; }), "application/json", 400,
       "BadRequest"},
      {"no name", with([](Json& b) { b["metadata"].erase("generateName"); }), "application/json", 422, "Invalid"},
      {"bad name", with([](Json& b) { b["metadata"]["name"] = "Web_1"; }), "application/json", 422, "Invalid"},
      {"no spec", with([](Json& b) { b.erase("spec"); }), "application/json", 422, "Invalid"},
      {"key a number", with([](Json& b) { b["spec"]["publicKey"] = 7; }), "application/json", 422, "Invalid"},
      {"empty machine", with([](Json& b) { b["spec"]["name"] = ""; }), "application/json", 422, "Invalid"},
  };
  for (const auto& c : cases) {
    Answer a = client.Post(kRequests, c.body, c.content_type);
    EXPECT_EQ(a.status, c.code) << c.name << ": " << a.body;
    EXPECT_EQ(a.json()["reason"], c.reason) << c.name;
    EXPECT_EQ(a.json()["kind"], "Status") << c.name;
  }
  // The generateName is still valid, so no metadata cause comes first and the key's cause is at
  // index 0.
  Answer typed = client.Post(kRequests, with([](Json& b) { b["spec"]["publicKey"] = 7; }));
  EXPECT_EQ(typed.json()["details"]["causes"][0]["field"], "spec.publicKey");

  // The body keeps its generateName, but a given name wins. The second post therefore collides,
  // where a generated name would have been drawn again.
  std::string named = with([](Json& b) { b["metadata"]["name"] = "mine"; });
  EXPECT_EQ(client.Post(kRequests, named).status, 201);
  Answer again = client.Post(kRequests, named);
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(again.json()["reason"], "AlreadyExists");
  EXPECT_EQ(again.json()["message"], "virtualmachinewebconsolerequests.vm.orx.dev \"mine\" already exists");

  std::string extra = with([](Json& b) { b["spec"]["color"] = "red"; });
  // The same body is sent with and without Strict: the unknown field is fatal in the first case
  // only.
  Answer strict = client.Post(kRequests + "?fieldValidation=Strict", extra);
  EXPECT_EQ(strict.status, 400);
  EXPECT_NE(strict.json()["message"].get<std::string>().find("unknown field \"spec.color\""), std::string::npos);
  EXPECT_EQ(client.Post(kRequests, extra).status, 201) << "unknown fields are dropped without Strict";

  // The body still says namespace "default" while the path says "other", which alone would be a
  // 400. Getting 403 shows that the namespace check is answered before the body's errors.
  Answer forbidden =
      client.Post("/apis/vm.orx.dev/v1alpha2/namespaces/other/virtualmachinewebconsolerequests", good.dump());
  EXPECT_EQ(forbidden.status, 403);
  EXPECT_EQ(forbidden.json()["reason"], "Forbidden");
}

// These requests pass the checks on create, which ask only for non-empty strings, and are turned
// down later by the controller. The refusal shows in the server log and in a status that stays
// empty.
TEST(RequestValidationTest, LeavesRequestsForMissingMachinesOrUnfitKeysUnanswered) {
  DevCluster cluster(DevClusterOptions().Machines({{"web-1"}}));
  ASSERT_TRUE(cluster.Start().has_value());
  ApiClient client(cluster);
  KeyPair small = NewKeyPair(1024);
  KeyPair good = NewKeyPair();
  // Takes the DER bytes out of the good key so that one case can wrap the same bytes under a
  // different label.
  auto pkcs1 = crypto::PemDecode(good.public_pem);
  ASSERT_TRUE(pkcs1.has_value());
  // The same key in the usual SubjectPublicKeyInfo layout, which the contract does not allow.
  unsigned char* der = nullptr;
  // With der null, OpenSSL allocates the buffer and the caller has to free it. The bytes are
  // copied into a string before that happens.
  int len = i2d_PUBKEY(good.private_key.native(), &der);
  ASSERT_GT(len, 0);
  std::string spki_pem =
      crypto::PemEncode("PUBLIC KEY", std::string(reinterpret_cast<char*>(der), static_cast<std::size_t>(len)));
  OPENSSL_free(der);
  // The last member is a piece of the log line expected for that case, so each refusal is
  // recognised by its own reason.
  const struct {
    std::string machine, key, log;
  } cases[] = {
      {"ghost", good.public_pem, "virtual machine \"ghost\" does not exist"},
      {"web-1", small.public_pem, "1024 bits, at least 2048"},
      {"web-1", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", "not an RSA public key"},
      {"web-1", crypto::PemEncode("RSA PUBLIC KEY", pkcs1->der), "not a \"RSA PUBLIC KEY\" block"},
      {"web-1", spki_pem, "with a SubjectPublicKeyInfo body"},
  };
  std::vector<std::string> names;
  // CreateRequest expects a 201 for each one, bad keys included. The names are generated, so they
  // are kept for the lookups at the end.
  for (const auto& c : cases) names.push_back(CreateRequest(client, c.machine, c.key)["metadata"]["name"]);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // True only once the log has a line for each case. The log is fetched anew on each call, because
  // the controller writes to it after the creates have been answered.
  auto logged = [&] {
    for (const auto& c : cases) {
      if (cluster.ServerLog().find(c.log) == std::string::npos) return false;
    }
    return true;
  };
  // Polls every 20 ms for up to ten seconds, and stops as soon as the last reason appears.
  while (!logged() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(logged()) << cluster.ServerLog();
  // Read only after the wait: before the controller has dealt with a request, an empty status
  // would prove nothing.
  for (const auto& name : names) {
    Json stored = client.Get(kRequests + "/" + name).json();
    EXPECT_EQ(stored["status"], Json::object()) << name;
  }
  // A PEM private key has "PRIVATE" in its header line, so this would catch one written to the
  // log.
  EXPECT_EQ(cluster.ServerLog().find("PRIVATE"), std::string::npos);
}

}  // namespace
}  // namespace orx::devcluster::testing
