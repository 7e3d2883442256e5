// Loading rules, merging, path resolution, the checks of the current context, the REST
// configuration that comes out, and the namespace rules including the in-cluster case.
#include "platform/kube/client/client_config.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <filesystem>

#include "platform/crypto/base64.h"
#include "platform/kube/client/config_flags.h"
#include "platform/kube/client/in_cluster.h"
#include "platform/kube/loading/loading_rules.h"
#include "tests/support/kube/test_pki.h"
#include "tests/support/temp_dir.h"

namespace orx::kube::client {
namespace {

using kubetest::TestPki;
using testsupport::TempDir;
using testsupport::WriteFile;

// A kubeconfig with one context "ctx" -> cluster "c" and user "u"; the pieces are YAML lines.
std::string Kubeconfig(const std::string& cluster_lines, const std::string& user_lines = "",
                       const std::string& context_extra = "") {
  // The pieces are pasted in as they are, so cluster and user lines must come indented by four
  // spaces to nest under their parent. An empty piece becomes "{}", an empty YAML map; fmt does
  // not expand braces that arrive inside an argument.
  return fmt::format(R"(apiVersion: v1
kind: Config
current-context: ctx
clusters:
- name: c
  cluster:
{}
users:
- name: u
  user:
{}
contexts:
- name: ctx
  context:
    cluster: c
    user: u
{}
)",
                     cluster_lines.empty() ? "    {}" : cluster_lines, user_lines.empty() ? "    {}" : user_lines,
                     context_extra);
}

// The kubeconfig's "-data" members hold the Base64 of the whole PEM text, not of the DER inside
// it.
std::string Data(const std::string& pem) { return crypto::Base64Encode(pem); }

// Reads the test client's key and writes it again as PKCS#8 PEM encrypted under a passphrase,
// which gives the key that the loader has to refuse.
std::string EncryptedKey() {
  // A length of -1 makes OpenSSL measure the string up to its NUL. The BIO does not copy the text,
  // which must outlive it.
  BIO* in = BIO_new_mem_buf(TestPki::Get().client.key_pem.data(), -1);
  EVP_PKEY* key = PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr);
  BIO* out = BIO_new(BIO_s_mem());
  // With no key string and no callback, OpenSSL takes the last argument as a NUL-terminated
  // passphrase, so nothing is asked on the terminal.
  PEM_write_bio_PKCS8PrivateKey(out, key, EVP_aes_128_cbc(), nullptr, 0, nullptr, const_cast<char*>("pass"));
  char* data = nullptr;
  long n = BIO_get_mem_data(out, &data);
  // data points into the memory BIO, so the text has to be copied before that BIO is freed.
  std::string pem(data, static_cast<std::size_t>(n));
  BIO_free(in);
  BIO_free(out);
  EVP_PKEY_free(key);
  return pem;
}

// Gives each test its own temporary directory and environments that point into it. Write puts
// files there, Env builds the variables that name them, Load does both for a single kubeconfig,
// and Pod adds what makes the environment look like a pod.
class ClientConfigTest : public ::testing::Test {
 protected:
  // An environment whose KUBECONFIG names the given files of the temporary directory.
  boundary::Environment Env(std::vector<std::string> files, std::map<std::string, std::string> extra = {}) {
    std::string list;
    // Joined with ":" in the order given, which is the order of precedence when the files are
    // merged.
    for (const auto& f : files) list += (list.empty() ? "" : ":") + dir_.Join(f);
    // HOME is set in any case, so the kubeconfig of whoever runs the tests is never picked up.
    extra["HOME"] = dir_.Join("home");
    // With no files the variable is left out, not set to an empty list, and the search falls back
    // to home/.kube/config.
    if (!files.empty()) extra["KUBECONFIG"] = list;
    // The second argument is the directory of the service-account files, the same "sa" that Pod
    // writes to.
    return boundary::Environment::FromMap(extra, dir_.Join("sa"));
  }
  void Write(const std::string& name, const std::string& content) {
    // Creates the directories in between, so names such as "sub/config" work without preparation.
    std::filesystem::create_directories(std::filesystem::path(dir_.Join(name)).parent_path());
    // A failed ASSERT leaves this helper but not the test that called it; the test is marked as
    // failed and runs on.
    ASSERT_TRUE(WriteFile(dir_.Join(name), content));
  }
  errors::Result<rest::RESTConfig> Load(const std::string& kubeconfig) {
    // The same file is overwritten on each call and read by a new loader, so one test can try many
    // kubeconfigs. Relative paths in them resolve against the temporary directory.
    Write("config", kubeconfig);
    return ClientConfigLoader(Env({"config"})).ClientConfig();
  }
  // Makes the service-account files of a pod and the variables that go with them.
  std::map<std::string, std::string> Pod(const std::string& ns_file = "pod-ns\n") {
    // Writing the files is half of it: the returned variables must also be passed to Env before
    // the environment counts as a pod.
    Write("sa/token", "pod-token\n");
    Write("sa/ca.crt", TestPki::Get().ca.cert_pem);
    // An empty argument skips the namespace file, but does not remove one that an earlier call
    // wrote.
    if (!ns_file.empty()) Write("sa/namespace", ns_file);
    // An IPv6 address, so that the host has to be put in brackets when the URL is built.
    return {{"KUBERNETES_SERVICE_HOST", "fd00::1"}, {"KUBERNETES_SERVICE_PORT", "443"}};
  }

  TempDir dir_{"kube-config-test"};
};

TEST_F(ClientConfigTest, KubeconfigPathsFollowKUBECONFIGOrHome) {
  auto paths = [](std::map<std::string, std::string> vars) {
    return loading::KubeconfigPaths(boundary::Environment::FromMap(vars));
  };
  EXPECT_EQ(paths({{"HOME", "/h"}}), (std::vector<std::string>{"/h/.kube/config"}));
  // An empty KUBECONFIG counts as unset.
  EXPECT_EQ(paths({{"HOME", "/h"}, {"KUBECONFIG", ""}}), (std::vector<std::string>{"/h/.kube/config"}));
  // The list splits into "/a", "", "/b", "/a" and ""; the empty entries and the repeated "/a" are
  // dropped and the order is kept.
  EXPECT_EQ(paths({{"HOME", "/h"}, {"KUBECONFIG", "/a::/b:/a:"}}), (std::vector<std::string>{"/a", "/b"}));
  // With neither variable there is nowhere to look, which gives an empty list and not an error.
  EXPECT_TRUE(paths({}).empty());
}

TEST_F(ClientConfigTest, MergesFilesFirstDefinitionWins) {
  // Sets no current-context, so that value has to come from the second file.
  Write("one", R"(
clusters:
- {name: shared, cluster: {server: https://first:1}}
users:
- {name: u1, user: {token: a}}
contexts:
- {name: ctx1, context: {cluster: shared, user: u1, namespace: ns1}}
)");
  // Defines "shared" and "ctx1" a second time with other values. Both must lose as whole entries,
  // while "own" and "ctx2" are new and get in.
  Write("two", R"(
current-context: ctx2
clusters:
- {name: shared, cluster: {server: https://second:2, tls-server-name: ignored}}
- {name: own, cluster: {server: https://own:3}}
contexts:
- {name: ctx1, context: {cluster: own}}
- {name: ctx2, context: {cluster: shared, user: u1, namespace: ns2}}
)");
  // "missing" is never written. A path that does not exist is passed over without an error and
  // does not appear among the loaded files.
  auto loaded = loading::LoadKubeconfigs(Env({"one", "missing", "two"}));
  ASSERT_TRUE(loaded) << loaded.error().message();
  EXPECT_EQ(loaded->files, (std::vector<std::string>{dir_.Join("one"), dir_.Join("two")}));
  const loading::Config& c = loaded->config;
  EXPECT_EQ(c.current_context, "ctx2");  // the first file sets none
  EXPECT_EQ(c.clusters.at("shared").server, "https://first:1");
  EXPECT_EQ(c.clusters.at("shared").tls_server_name, "");  // entries are never mixed
  EXPECT_EQ(c.clusters.at("own").server, "https://own:3");
  // The second file's ctx1 points to another cluster and has no namespace, so "ns1" shows that the
  // first definition survived.
  EXPECT_EQ(c.contexts.at("ctx1").namespace_, "ns1");

  ClientConfigLoader loader(Env({"one", "two"}));
  auto rest = loader.ClientConfig();
  ASSERT_TRUE(rest) << rest.error().message();
  // The context crosses the files: ctx2 is from the second, but the cluster and the user it names
  // are the first file's.
  EXPECT_EQ(rest->transport.host, "https://first:1");
  EXPECT_EQ(loader.Namespace().value_or(""), "ns2");
}

TEST_F(ClientConfigTest, CurrentContextComesFromTheFirstFileThatSetsIt) {
  Write("a", "current-context: from-a\n");
  Write("b", "current-context: from-b\n");
  // "b" is listed first on purpose: the order in KUBECONFIG decides, not the order of the names or
  // of writing.
  auto loaded = loading::LoadKubeconfigs(Env({"b", "a"}));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->config.current_context, "from-b");
}

TEST_F(ClientConfigTest, BrokenFileIsAnErrorNamingIt) {
  Write("good", Kubeconfig("    server: https://h:1"));
  // A map where a list is expected: valid YAML, but not a valid kubeconfig.
  Write("bad", "clusters: {oops}\n");
  // The sound file in front does not rescue the load; one broken file fails the whole of it.
  auto loaded = loading::LoadKubeconfigs(Env({"good", "bad"}));
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.error().message().find(fmt::format("error loading config file \"{}\"", dir_.Join("bad"))),
            std::string::npos)
      << loaded.error().message();
  std::filesystem::create_directories(dir_.Join("adir"));
  // A directory exists but cannot be read as a file, so it is an error, unlike a missing path.
  EXPECT_FALSE(loading::LoadKubeconfigs(Env({"adir"})));
}

TEST_F(ClientConfigTest, RelativePathsResolveAgainstTheirFile) {
  // The kubeconfig lies in a subdirectory, so that resolving against the file gives a different
  // result from resolving against its parent. None of the files it names exist: loading only
  // rewrites the paths and does not open them.
  Write("sub/config", R"(
clusters: [{name: c, cluster: {server: https://h:1, certificate-authority: certs/ca.pem}}]
users: [{name: u, user: {client-certificate: /abs/cert.pem, client-key: ../key.pem, tokenFile: tok,
         exec: {command: ./bin/plugin, apiVersion: client.authentication.k8s.io/v1}}},
        {name: bare, user: {exec: {command: plugin}}}]
)");
  auto loaded = loading::LoadKubeconfigs(Env({"sub/config"}));
  ASSERT_TRUE(loaded);
  const auto& c = loaded->config;
  EXPECT_EQ(c.clusters.at("c").certificate_authority, dir_.Join("sub/certs/ca.pem"));
  EXPECT_EQ(c.users.at("u").client_certificate, "/abs/cert.pem");
  // "../key.pem" seen from "sub" comes out normalized, without the "..".
  EXPECT_EQ(c.users.at("u").client_key, dir_.Join("key.pem"));
  EXPECT_EQ(c.users.at("u").token_file, dir_.Join("sub/tok"));
  // A slash makes the command a path, which resolves like the others; the bare name below has none
  // and stays as written.
  EXPECT_EQ(c.users.at("u").exec->command, dir_.Join("sub/bin/plugin"));
  EXPECT_EQ(c.users.at("bare").exec->command, "plugin");  // looked up on PATH
}

TEST_F(ClientConfigTest, UnusableConfigurationsAreClearErrors) {
  const auto& pki = TestPki::Get();
  std::string ca = "    certificate-authority-data: " + Data(pki.ca.cert_pem);
  // Left without its closing brace, so that each case can add members before closing it.
  std::string exec_v1 = "    exec: {command: p, apiVersion: client.authentication.k8s.io/v1";
  // want is a part of the message, not the whole. The certificate cases range from text without
  // PEM, through PEM framing around bytes that are no certificate, to a sound certificate with a
  // foreign or an encrypted key, so each reaches a different check.
  struct Case {
    std::string kubeconfig;
    std::string want;
  } cases[] = {
      {"current-context: nope\ncontexts: [{name: other, context: {cluster: x}}]\n",
       "invalid configuration: the current context \"nope\" does not exist"},
      {"current-context: ctx\ncontexts: [{name: ctx, context: {user: u}}]\n", "context \"ctx\" names no cluster"},
      {"current-context: ctx\ncontexts: [{name: ctx, context: {cluster: gone}}]\n",
       "cluster \"gone\" of context \"ctx\" does not exist"},
      {Kubeconfig("    insecure-skip-tls-verify: true"), "no server found for cluster \"c\""},
      {Kubeconfig("    server: https://h:1\n    certificate-authority: /no/such/ca.pem"),
       "unable to read certificate-authority /no/such/ca.pem for cluster \"c\": No such file or directory"},
      {Kubeconfig("    server: https://h:1\n    certificate-authority-data: " + Data("not a certificate")),
       "unable to load root certificates of cluster \"c\": no PEM certificate found"},
      {Kubeconfig("    server: https://h:1\n    certificate-authority-data: " +
                  Data("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n")),
       "certificate 1 does not parse"},
      {Kubeconfig("    server: https://h:1\n    insecure-skip-tls-verify: true\n" + ca),
       "specifying a root certificates file with the insecure flag is not allowed"},
      {Kubeconfig("    server: https://h:1\n    proxy-url: ftp://user:pw@proxy:21"),
       "invalid 'proxy-url' for cluster \"c\": unsupported scheme \"ftp\", must be http, https, or socks5"},
      {Kubeconfig("    server: https://h:1\n" + ca, "    client-certificate-data: " + Data(pki.client.cert_pem) +
                                                        "\n    client-key-data: " + Data(pki.server.key_pem)),
       "user \"u\": the client certificate and key do not belong together"},
      {Kubeconfig("    server: https://h:1\n" + ca, "    client-certificate-data: " + Data(pki.client.cert_pem) +
                                                        "\n    client-key-data: " + Data(EncryptedKey())),
       "encrypted private keys are not supported"},
      {Kubeconfig("    server: https://h:1", "    client-certificate-data: " + Data(pki.client.cert_pem)),
       "client-key-data or client-key must be specified for u"},
      {Kubeconfig("    server: https://h:1", "    client-certificate: /no/cert.pem\n    client-key: /no/key.pem"),
       "unable to read client-cert /no/cert.pem for user \"u\""},
      {Kubeconfig("    server: https://h:1", "    token: t\n    username: a\n    password: b"),
       "more than one authentication method found for u; found [token basicAuth], only one is allowed"},
      {Kubeconfig("    server: https://h:1", "    auth-provider: {name: oidc}"),
       "user \"u\" uses the auth-provider \"oidc\", which is not supported; configure an exec credential plugin"},
      {Kubeconfig("    server: https://h:1", exec_v1 + "}"), "interactiveMode must be specified for u"},
      {Kubeconfig("    server: https://h:1", exec_v1 + ", interactiveMode: Sometimes}"),
       "invalid interactiveMode for u"},
      {Kubeconfig("    server: https://h:1", "    exec: {apiVersion: client.authentication.k8s.io/v1beta1}"),
       "command must be specified for u"},
      {Kubeconfig("    server: https://h:1", "    as-groups: [admins]"),
       "requesting uid, groups or user-extra for u without impersonating a user"},
      {Kubeconfig("    server: https://h:1", "    token: \"abc\\r\\nX-Evil: 1\""),
       "the token contains characters that cannot be sent in an HTTP header"},
      {Kubeconfig("    server: https://h:1", "    tokenFile: /no/token"), "unable to read tokenFile of user \"u\""},
  };
  for (const auto& c : cases) {
    auto config = Load(c.kubeconfig);
    // Stops at the first kubeconfig that is wrongly accepted, since there would be no error to
    // look into.
    ASSERT_FALSE(config) << c.kubeconfig;
    EXPECT_NE(config.error().message().find(c.want), std::string::npos)
        << c.kubeconfig << "\n  got: " << config.error().message();
    // Guards the proxy case, whose URL contains a password: the message may name the scheme but
    // must not repeat the URL. The check runs for every case and costs nothing for the rest.
    EXPECT_EQ(config.error().message().find(":pw@"), std::string::npos);
  }
}

TEST_F(ClientConfigTest, AUserNoFileDefinesMeansNoCredentials) {
  // The context names "nobody" while another user with a token is defined, so an empty token
  // proves that no other user is taken instead. The server is https, which rules out plain HTTP as
  // the reason for the missing credentials.
  auto config = Load(
      "current-context: ctx\nclusters: [{name: c, cluster: {server: https://h:1}}]\n"
      "users: [{name: u, user: {token: t}}]\n"
      "contexts: [{name: ctx, context: {cluster: c, user: nobody}}]\n");
  ASSERT_TRUE(config) << config.error().message();
  EXPECT_EQ(config->transport.host, "https://h:1");
  EXPECT_EQ(config->transport.bearer_token, "");
  EXPECT_EQ(config->transport.username, "");
  EXPECT_FALSE(config->transport.exec.has_value());
  EXPECT_EQ(config->transport.tls.cert_data, "");
}

TEST_F(ClientConfigTest, SeveralFaultsAreReportedTogether) {
  // Two independent faults, one in the cluster and one in the user. The password without a
  // username already counts as basicAuth, which clashes with the token.
  auto config = Load(
      "current-context: ctx\nclusters: [{name: c, cluster: {}}]\n"
      "users: [{name: u, user: {token: t, password: p}}]\n"
      "contexts: [{name: ctx, context: {cluster: c, user: u}}]\n");
  ASSERT_FALSE(config);
  // Compared in full, because the order of the faults and the "; " between them are part of what
  // is tested.
  EXPECT_EQ(
      config.error().message(),
      "invalid configuration: no server found for cluster \"c\"; more than one authentication method found for u; "
      "found [token basicAuth], only one is allowed");
}

TEST_F(ClientConfigTest, MissingConfigurationSaysWhatWasLookedFor) {
  // No files and no service variables: KUBECONFIG is unset, the home file was never written and
  // there is no pod to fall back on, so the message names the path that was tried.
  auto none = ClientConfigLoader(Env({})).ClientConfig();
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(),
            fmt::format("invalid configuration: no configuration has been provided: {} does not exist "
                        "and KUBECONFIG is not set",
                        dir_.Join("home/.kube/config")));
  // Here KUBECONFIG is set but neither file exists, which calls for a different explanation.
  auto missing = ClientConfigLoader(Env({"x", "y"})).ClientConfig();
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message().find("none of the KUBECONFIG files exists"), std::string::npos);
  // This file loads well and even has a cluster; what it lacks is a current context, and no
  // cluster is guessed in its place.
  Write("nocontext", "clusters: [{name: c, cluster: {server: https://h}}]\n");
  auto no_context = ClientConfigLoader(Env({"nocontext"})).ClientConfig();
  ASSERT_FALSE(no_context);
  EXPECT_NE(no_context.error().message().find("no current context is set in"), std::string::npos);
}

TEST_F(ClientConfigTest, BuildsTheRESTConfiguration) {
  const auto& pki = TestPki::Get();
  // These lie beside the "config" that Load writes, so the relative "pki/..." paths below find
  // them.
  Write("pki/ca.pem", pki.ca.cert_pem);
  Write("pki/cert.pem", pki.client.cert_pem);
  Write("pki/key.pem", pki.client.key_pem);
  // The spaces and the newline around the token are there to be trimmed.
  Write("pki/token", "  file-token \n");
  auto config =
      Load(Kubeconfig("    server: https://[::1]:6443\n    certificate-authority: pki/ca.pem\n"
                      "    tls-server-name: kube.test\n    proxy-url: http://proxy:3128",
                      "    client-certificate: pki/cert.pem\n    client-key: pki/key.pem\n"
                      "    tokenFile: pki/token\n    as: alice\n    as-groups: [g1]\n"
                      "    as-user-extra: {reason: [audit]}"));
  ASSERT_TRUE(config) << config.error().message();
  EXPECT_EQ(config->transport.host, "https://[::1]:6443");
  // The contents of the file, not its path: certificates are already read when the configuration
  // is handed out.
  EXPECT_EQ(config->transport.tls.ca_data, pki.ca.cert_pem);
  EXPECT_EQ(config->transport.tls.server_name, "kube.test");
  EXPECT_EQ(config->transport.tls.cert_data, pki.client.cert_pem);
  EXPECT_EQ(config->transport.tls.key_data, pki.client.key_pem);
  EXPECT_EQ(config->transport.bearer_token, "file-token");
  // The path is kept as well as the token read from it, made absolute against the kubeconfig's
  // directory.
  EXPECT_EQ(config->transport.bearer_token_file, dir_.Join("pki/token"));
  EXPECT_EQ(config->transport.proxy_url, "http://proxy:3128");
  EXPECT_EQ(config->transport.impersonate.user, "alice");
  EXPECT_EQ(config->transport.impersonate.extra.at("reason"), (std::vector<std::string>{"audit"}));
  EXPECT_FALSE(config->transport.exec);
}

TEST_F(ClientConfigTest, ExecPluginGetsClusterInfoOnlyWhenAsked) {
  const auto& pki = TestPki::Get();
  // The extension's name is the one ExecClusterInfo looks for; its value should come back under
  // "config".
  std::string cluster = "    server: https://h:1\n    certificate-authority-data: " + Data(pki.ca.cert_pem) +
                        "\n    extensions:\n    - name: client.authentication.k8s.io/exec\n      extension: {aud: x}";
  auto with = Load(Kubeconfig(cluster,
                              "    exec: {command: p, apiVersion: client.authentication.k8s.io/v1, "
                              "interactiveMode: Never, provideClusterInfo: true}"));
  ASSERT_TRUE(with) << with.error().message();
  ASSERT_TRUE(with->transport.exec);
  // Comparing the whole object also proves that settings left at their defaults, such as
  // insecure-skip-tls-verify or proxy-url, are absent and not sent as false or empty.
  EXPECT_EQ(with->transport.exec->cluster, (nlohmann::json{{"server", "https://h:1"},
                                                           {"certificate-authority-data", Data(pki.ca.cert_pem)},
                                                           {"config", {{"aud", "x"}}}}));
  auto without = Load(Kubeconfig(
      cluster, "    exec: {command: p, apiVersion: client.authentication.k8s.io/v1, interactiveMode: Never}"));
  ASSERT_TRUE(without);
  // Not asked for means a null value, not an empty object, even though the cluster has the
  // extension.
  EXPECT_TRUE(without->transport.exec->cluster.is_null());
  // A static token wins; the plugin is then never run.
  auto token = Load(Kubeconfig(cluster,
                               "    token: t\n    exec: {command: p, apiVersion: client.authentication.k8s.io/v1, "
                               "interactiveMode: Never}"));
  ASSERT_TRUE(token);
  EXPECT_FALSE(token->transport.exec);
}

TEST_F(ClientConfigTest, PlainHTTPServersGetNoCredentials) {
  auto config = Load(Kubeconfig("    server: http://h:8080", "    token: secret\n    as: alice"));
  // Plain HTTP is not an error: the configuration is usable and merely lacks the token and the
  // impersonated user, because ApplyUser was not called.
  ASSERT_TRUE(config) << config.error().message();
  EXPECT_EQ(config->transport.bearer_token, "");
  EXPECT_TRUE(config->transport.impersonate.empty());
}

TEST_F(ClientConfigTest, NamespaceRules) {
  Write("with-ns", Kubeconfig("    server: https://h:1", "", "    namespace: team"));
  Write("without-ns", Kubeconfig("    server: https://h:1"));
  Write("explicit-default", Kubeconfig("    server: https://h:1", "", "    namespace: default"));
  Write("broken", "clusters: 1\n");
  // The service-account files are on disk for all cases from here on. Those with empty vars are
  // still outside a pod, because the service variables are missing.
  auto pod = Pod();
  // The same pod with POD_NAMESPACE added, which must win over the namespace file.
  auto pod_env = pod;
  pod_env["POD_NAMESPACE"] = "from-env";
  // An expected error goes with an empty want, since the loop turns a failed result into "". The
  // broken file inside a pod must stay an error: the pod's namespace may not hide a kubeconfig
  // that does not load.
  struct Case {
    std::vector<std::string> files;
    std::map<std::string, std::string> vars;
    std::string want;
    bool want_error;
  } cases[] = {
      {{"with-ns"}, {}, "team", false},
      {{"without-ns"}, {}, "default", false},
      {{"with-ns"}, pod, "team", false},
      {{"explicit-default"}, pod, "default", false},
      {{"without-ns"}, pod, "pod-ns", false},
      {{"without-ns"}, pod_env, "from-env", false},
      {{}, pod, "pod-ns", false},
      {{}, {}, "", true},
      {{"broken"}, pod, "", true},
  };
  for (const auto& c : cases) {
    // A new loader for each case, because a loader keeps the first files it has read.
    auto ns = ClientConfigLoader(Env(c.files, c.vars)).Namespace();
    EXPECT_EQ(ns.value_or(""), c.want) << testing::PrintToString(c.files) << " pod=" << c.vars.size();
    EXPECT_EQ(!ns, c.want_error) << testing::PrintToString(c.files);
  }
}

TEST_F(ClientConfigTest, InClusterConfigurationFromTheServiceAccount) {
  // No namespace file this time, which is what makes InClusterNamespace below answer "default".
  auto vars = Pod("");
  boundary::Environment env = Env({}, vars);
  ASSERT_TRUE(InClusterPossible(env));
  auto config = ClientConfigLoader(env).ClientConfig();
  ASSERT_TRUE(config) << config.error().message();
  // The address from the environment, put in brackets, with the port from its own variable.
  EXPECT_EQ(config->transport.host, "https://[fd00::1]:443");
  EXPECT_EQ(config->transport.bearer_token, "pod-token");
  EXPECT_EQ(config->transport.bearer_token_file, dir_.Join("sa/token"));
  EXPECT_EQ(config->transport.tls.ca_data, TestPki::Get().ca.cert_pem);
  EXPECT_EQ(InClusterNamespace(env), "default");
  // Without the token file it is not a pod.
  std::filesystem::remove(dir_.Join("sa/token"));
  // The same env object as before gives a different answer: the token file is looked for on each
  // call and not remembered.
  EXPECT_FALSE(InClusterPossible(env));
  // A kubeconfig with a current context wins over the pod.
  Write("kc", Kubeconfig("    server: https://h:1"));
  // Puts the token back, so the kubeconfig wins against a working pod and not merely because the
  // pod was gone. The variables are still those in vars.
  Pod();
  auto from_file = ClientConfigLoader(Env({"kc"}, vars)).ClientConfig();
  ASSERT_TRUE(from_file);
  EXPECT_EQ(from_file->transport.host, "https://h:1");
}

TEST_F(ClientConfigTest, TheLoaderReadsOnceAndConfigFlagsShareIt) {
  Write("config", Kubeconfig("    server: https://first:1", "", "    namespace: one"));
  ConfigFlags flags(Env({"config"}));
  ClientConfigLoader& loader = flags.ToRawKubeConfigLoader();
  // The first question makes the loader read the file; what is written afterwards must go
  // unnoticed.
  ASSERT_TRUE(loader.ClientConfig());
  Write("config", Kubeconfig("    server: https://second:2", "", "    namespace: two"));
  // Compares addresses: the flags hand out one loader and do not build another for a second call.
  EXPECT_EQ(&flags.ToRawKubeConfigLoader(), &loader);
  auto again = flags.ToRESTConfig();
  ASSERT_TRUE(again);
  // The old server shows that ToRESTConfig goes through the same loader; a new one would have read
  // "second".
  EXPECT_EQ(again->transport.host, "https://first:1");
  EXPECT_EQ(loader.Namespace().value_or(""), "one");
}

}  // namespace
}  // namespace orx::kube::client
