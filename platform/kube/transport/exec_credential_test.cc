// Credential plugins run as real programs: small shell scripts written by the tests.
#include "platform/kube/transport/exec_credential.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/kube/test_pki.h"
#include "tests/support/temp_dir.h"

namespace orx::kube::transport {
namespace {

using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::TempDir;

constexpr const char* kV1 = "client.authentication.k8s.io/v1";

class ExecPluginTest : public ::testing::Test {
 protected:
  std::string Script(const std::string& name, const std::string& body) {
    std::string path = dir_.Join(name);
    EXPECT_TRUE(testsupport::WriteFile(path, "#!/bin/sh\n" + body));
    ::chmod(path.c_str(), 0755);
    return path;
  }
  ExecProvider Provider(const std::string& command) {
    ExecProvider p;
    p.command = command;
    p.api_version = kV1;
    p.interactive_mode = "Never";
    p.timeout = 10s;
    return p;
  }
  std::string Credential(const nlohmann::json& status, const std::string& api_version = kV1) {
    return nlohmann::json{{"apiVersion", api_version}, {"kind", "ExecCredential"}, {"status", status}}.dump();
  }
  boundary::Environment env_ = boundary::Environment::FromMap({{"PATH", "/usr/bin:/bin"}, {"HOME", "/nowhere"}});
  TempDir dir_{"kube-exec-test"};
};

TEST_F(ExecPluginTest, TokenPluginGetsItsRequestArgsAndEnvironment) {
  testsupport::WriteFile(dir_.Join("answer"), Credential({{"token", "plugin-token"}}));
  std::string script = Script("plugin", fmt::format(R"(
printf '%s' "$KUBERNETES_EXEC_INFO" > {0}/info
printf '%s|%s|%s' "$1" "$2" "$PLUGIN_MODE" > {0}/args
cat > {0}/stdin
cat {0}/answer
)",
                                                    dir_.path()));
  ExecProvider p = Provider(script);
  p.args = {"get-token", "--cluster=x"};
  p.env = {{"PLUGIN_MODE", "fast"}};
  p.cluster = {{"server", "https://h:1"}};
  // The plugin's variables and its request replace what the process has under those names.
  auto env = boundary::Environment::FromMap(
      {{"PATH", "/usr/bin:/bin"}, {"PLUGIN_MODE", "slow"}, {"KUBERNETES_EXEC_INFO", "stale"}});
  auto cred = RunExecPlugin(p, env);
  ASSERT_TRUE(cred) << cred.error().message();
  EXPECT_EQ(cred->token, "plugin-token");
  EXPECT_FALSE(cred->expiry);
  EXPECT_EQ(ReadFile(dir_.Join("args")), "get-token|--cluster=x|fast");
  EXPECT_EQ(ReadFile(dir_.Join("stdin")), "");
  EXPECT_EQ(nlohmann::json::parse(ReadFile(dir_.Join("info"))),
            (nlohmann::json{{"kind", "ExecCredential"},
                            {"apiVersion", kV1},
                            {"spec", {{"interactive", false}, {"cluster", {{"server", "https://h:1"}}}}}}));
}

// Kubeconfig text that is not UTF-8 once ended the program with an uncaught encoder exception
// when the cluster was handed to the plugin.
TEST_F(ExecPluginTest, ClusterInfoWithBytesThatAreNotUtf8ReachesThePlugin) {
  testsupport::WriteFile(dir_.Join("answer"), Credential({{"token", "plugin-token"}}));
  ExecProvider p = Provider(
      Script("plugin", fmt::format("printf '%s' \"$KUBERNETES_EXEC_INFO\" > {0}/info\ncat {0}/answer\n", dir_.path())));
  p.cluster = {{"server", "https://h\x85:1"}, {"config", {{"k\xff", "v\xc3"}}}};
  auto cred = RunExecPlugin(p, env_);
  ASSERT_TRUE(cred) << cred.error().message();
  EXPECT_EQ(nlohmann::json::parse(ReadFile(dir_.Join("info")))["spec"]["cluster"],
            (nlohmann::json{{"server", "https://h\ufffd:1"}, {"config", {{"k\ufffd", "v\ufffd"}}}}));
}

TEST_F(ExecPluginTest, ClientCertificatePlugin) {
  const auto& pki = kubetest::TestPki::Get();
  testsupport::WriteFile(dir_.Join("answer"), Credential({{"clientCertificateData", pki.client.cert_pem},
                                                          {"clientKeyData", pki.client.key_pem},
                                                          {"expirationTimestamp", "2099-01-01T00:00:00Z"}},
                                                         "client.authentication.k8s.io/v1beta1"));
  ExecProvider p = Provider(Script("plugin", "cat " + dir_.Join("answer") + "\n"));
  p.api_version = "client.authentication.k8s.io/v1beta1";
  auto cred = RunExecPlugin(p, env_);
  ASSERT_TRUE(cred) << cred.error().message();
  EXPECT_EQ(cred->client_certificate_data, pki.client.cert_pem);
  EXPECT_EQ(cred->token, "");
  ASSERT_TRUE(cred->expiry);
}

TEST_F(ExecPluginTest, FailuresAreClearAndNeverShowStandardOutput) {
  struct Case {
    std::string body;
    std::string want;
  } cases[] = {
      {"echo '{\"token\":\"leaked\"}'; exit 3", "failed with exit code 3"},
      {"kill -9 $$", "was killed by signal 9"},
      {"echo 'leaked garbage'", "getting credentials: decoding stdout: the plugin did not print a JSON document"},
      {"echo '[\"leaked\"]'", "decoding stdout: the plugin's answer is not a JSON object"},
      {"echo "
       "'{\"apiVersion\":\"client.authentication.k8s.io/"
       "v1beta1\",\"kind\":\"ExecCredential\",\"status\":{\"token\":\"leaked\"}}'",
       "exec plugin is configured to use API version client.authentication.k8s.io/v1, plugin returned version "
       "client.authentication.k8s.io/v1beta1"},
      {"echo '{\"apiVersion\":\"client.authentication.k8s.io/v1\",\"kind\":\"ExecCredential\"}'",
       "exec plugin didn't return a status field"},
      {"echo '{\"apiVersion\":\"client.authentication.k8s.io/v1\",\"kind\":\"ExecCredential\",\"status\":{}}'",
       "exec plugin didn't return a token or cert/key pair"},
      {"echo "
       "'{\"apiVersion\":\"client.authentication.k8s.io/"
       "v1\",\"kind\":\"ExecCredential\",\"status\":{\"clientKeyData\":\"x\"}}'",
       "exec plugin returned only certificate or key, not both"},
      {"echo "
       "'{\"apiVersion\":\"client.authentication.k8s.io/v1\",\"kind\":\"ExecCredential\",\"status\":{\"token\":1}}'",
       "decoding stdout: status.token must be a string"},
      {"echo '{\"apiVersion\":\"client.authentication.k8s.io/v1\",\"kind\":\"ExecCredential\",\"status\":[]}'",
       "decoding stdout: status must be an object"},
      {"echo "
       "'{\"apiVersion\":\"client.authentication.k8s.io/"
       "v1\",\"kind\":\"ExecCredential\",\"status\":{\"token\":\"t\",\"expirationTimestamp\":1}}'",
       "decoding stdout: status.expirationTimestamp must be a string"},
      {"printf "
       "'{\"apiVersion\":\"client.authentication.k8s.io/"
       "v1\",\"kind\":\"ExecCredential\",\"status\":{\"token\":\"a\\\\r\\\\nX: leaked\"}}'",
       "the token of the exec plugin contains characters that cannot be sent in an HTTP header"},
      {"echo "
       "'{\"apiVersion\":\"client.authentication.k8s.io/"
       "v1\",\"kind\":\"ExecCredential\",\"status\":{\"token\":\"t\",\"expirationTimestamp\":\"soon\"}}'",
       "status.expirationTimestamp"},
      {"head -c 2000000 /dev/zero", "is too large"},
      {"printf '{\"token\":\"leaked\\377\"}'",
       "did not print a JSON document: parse error at line 1, column 17: "
       "syntax error while parsing value - invalid string: ill-formed UTF-8 byte"},
      {"head -c 600 /dev/zero | tr '\\0' '['", "did not print a JSON document: nesting deeper than 512 levels"},
  };
  int n = 0;
  for (const auto& c : cases) {
    auto cred = RunExecPlugin(Provider(Script("plugin" + std::to_string(n++), c.body + "\n")), env_);
    ASSERT_FALSE(cred) << c.body;
    EXPECT_NE(cred.error().message().find(c.want), std::string::npos)
        << c.body << "\n  got: " << cred.error().message();
    EXPECT_EQ(cred.error().message().find("leaked"), std::string::npos) << cred.error().message();
  }
}

TEST_F(ExecPluginTest, MissingPluginShowsTheInstallHint) {
  ExecProvider p = Provider("no-such-credential-plugin");
  p.install_hint = "Install it with: apt install the-plugin";
  auto cred = RunExecPlugin(p, env_);
  ASSERT_FALSE(cred);
  EXPECT_EQ(cred.error().message(),
            "getting credentials: exec: executable no-such-credential-plugin not found\n\nInstall it with: apt install "
            "the-plugin");
  testsupport::WriteFile(dir_.Join("not-executable"), "#!/bin/sh\n");
  EXPECT_FALSE(RunExecPlugin(Provider(dir_.Join("not-executable")), env_));
}

TEST_F(ExecPluginTest, HangingPluginIsStoppedAtItsTimeLimit) {
  ExecProvider p = Provider(Script("plugin", "exec sleep 30\n"));
  p.timeout = 300ms;
  auto start = std::chrono::steady_clock::now();
  auto cred = RunExecPlugin(p, env_);
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(cred);
  EXPECT_NE(cred.error().message().find("did not finish within 300ms and was stopped"), std::string::npos)
      << cred.error().message();
  EXPECT_LT(took, 10s);
}

// On a terminal the plugin reads the user's answer, and a person typing is not held to the limit.
TEST_F(ExecPluginTest, InteractivePluginReadsTheTerminalWithoutTimeLimit) {
  int master = -1, terminal = -1;
  ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(::write(master, "yes\n", 4), 4);
  int saved_stdin = ::dup(0);
  ::dup2(terminal, 0);
  testsupport::WriteFile(dir_.Join("answer"), Credential({{"token", "typed"}}));
  ExecProvider p =
      Provider(Script("plugin", fmt::format("read -r a\nsleep 1\n[ \"$a\" = yes ] && cat {}/answer\n", dir_.path())));
  p.interactive_mode = "IfAvailable";
  p.timeout = 200ms;
  auto cred = RunExecPlugin(p, env_);
  p.interactive_mode = "Never";
  auto refused = RunExecPlugin(p, env_);  // reads /dev/null, then runs past its limit
  ::dup2(saved_stdin, 0);
  ::close(saved_stdin);
  ::close(terminal);
  ::close(master);
  ASSERT_TRUE(cred) << cred.error().message();
  EXPECT_EQ(cred->token, "typed");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("did not finish within 200ms"), std::string::npos)
      << refused.error().message();
}

TEST_F(ExecPluginTest, AlwaysInteractiveNeedsATerminal) {
  int saved_stdin = ::dup(0);
  int null_fd = ::open("/dev/null", O_RDONLY);
  ::dup2(null_fd, 0);
  ExecProvider p = Provider(Script("plugin", "touch " + dir_.Join("ran") + "\n"));
  p.interactive_mode = "Always";
  auto cred = RunExecPlugin(p, env_);
  ::dup2(saved_stdin, 0);
  ::close(saved_stdin);
  ::close(null_fd);
  ASSERT_FALSE(cred);
  EXPECT_EQ(cred.error().message(),
            "getting credentials: exec plugin cannot support interactive mode: standard input is not a terminal");
  EXPECT_EQ(::access(dir_.Join("ran").c_str(), F_OK), -1);
}

TEST_F(ExecPluginTest, ABackgroundChildHoldingTheOutputDoesNotDelayTheAnswer) {
  testsupport::WriteFile(dir_.Join("answer"), Credential({{"token", "t"}}));
  // Its standard error is ours now, so only its output is held.
  ExecProvider p = Provider(Script("plugin", "sleep 30 2>/dev/null &\ncat " + dir_.Join("answer") + "\n"));
  auto start = std::chrono::steady_clock::now();
  auto cred = RunExecPlugin(p, env_);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  ASSERT_TRUE(cred) << cred.error().message();
  EXPECT_EQ(cred->token, "t");
}

TEST_F(ExecPluginTest, AuthenticatorKeepsTheCredentialUntilExpiryOrRejection) {
  auto counted = [&](const std::string& name, const std::string& expiry) {
    testsupport::WriteFile(dir_.Join(name + ".json"), Credential({{"token", "t"}, {"expirationTimestamp", expiry}}));
    return Provider(Script(name, fmt::format("echo run >> {0}/{1}.runs\ncat {0}/{1}.json\n", dir_.path(), name)));
  };
  auto runs = [&](const std::string& name) {
    std::string text = ReadFile(dir_.Join(name + ".runs"));
    return std::count(text.begin(), text.end(), '\n');
  };
  ExecAuthenticator lasting(counted("lasting", "2099-01-01T00:00:00Z"), env_);
  ASSERT_TRUE(lasting.Get());
  ASSERT_TRUE(lasting.Get());
  EXPECT_EQ(runs("lasting"), 1);
  lasting.Invalidate();
  ASSERT_TRUE(lasting.Get());
  EXPECT_EQ(runs("lasting"), 2);
  // Past the end of a nanosecond count (2262): still in the future, not wrapped into the past.
  ExecAuthenticator far(counted("far", "9999-12-31T23:59:59Z"), env_);
  ASSERT_TRUE(far.Get());
  ASSERT_TRUE(far.Get());
  EXPECT_EQ(runs("far"), 1);
  ExecAuthenticator expired(counted("expired", "2001-01-01T00:00:00Z"), env_);
  ASSERT_TRUE(expired.Get());
  ASSERT_TRUE(expired.Get());
  EXPECT_EQ(runs("expired"), 2);
}

}  // namespace
}  // namespace orx::kube::transport
