// A development cluster for one test: starts `<build>/bin/devcluster` on a free port of
// 127.0.0.1 in a private directory, waits until it accepts connections, and stops it again.
// Whatever happens to the test, the cluster does not outlive it: it is stopped by the
// destructor, killed at exit or when the test process dies, and stops by itself after
// `stop_after` in any case.
//
//   orx::testsupport::DevCluster cluster(DevClusterOptions().Machines({{"web-1"}, {"off-1", "PoweredOff"}}));
//   ASSERT_TRUE(cluster.Start()) << cluster.ServerLog();
//   auto run = RunProgram({.argv = {BinPath("vm"), "web-console", "web-1"}, .env = cluster.ClientEnv()});
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors/error.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace orx::testsupport {

struct SeedMachine {
  SeedMachine(std::string name, std::string power_state = "PoweredOn", std::vector<std::string> faults = {},
              std::string namespace_name = "")
      : name(std::move(name)),
        power_state(std::move(power_state)),
        faults(std::move(faults)),
        namespace_name(std::move(namespace_name)) {}

  std::string name;
  std::string power_state;
  std::vector<std::string> faults;  // e.g. "delay:1s", "no-answer", "machine-get:403"
  std::string namespace_name;       // empty: the cluster's namespace
};

// Set with the chained setters: DevClusterOptions().Machines({{"web-1"}}).Faults({"no-port"}).
struct DevClusterOptions {
  std::vector<SeedMachine> machines;
  std::vector<std::string> faults;  // for every machine and route
  std::string namespace_name = "default";
  std::vector<std::string> allowed_namespaces;  // empty: just namespace_name
  std::string proxy_addr;                       // "self" for the cluster's own address
  std::string expiry;                           // e.g. "5m"; empty: the server's default
  std::vector<std::string> extra_args;
  std::chrono::seconds stop_after{300};

  DevClusterOptions& Machines(std::vector<SeedMachine> v) { return machines = std::move(v), *this; }
  DevClusterOptions& Faults(std::vector<std::string> v) { return faults = std::move(v), *this; }
  DevClusterOptions& Namespace(std::string v) { return namespace_name = std::move(v), *this; }
  DevClusterOptions& AllowedNamespaces(std::vector<std::string> v) { return allowed_namespaces = std::move(v), *this; }
  DevClusterOptions& ProxyAddr(std::string v) { return proxy_addr = std::move(v), *this; }
  DevClusterOptions& Expiry(std::string v) { return expiry = std::move(v), *this; }
  DevClusterOptions& ExtraArgs(std::vector<std::string> v) { return extra_args = std::move(v), *this; }
  DevClusterOptions& StopAfter(std::chrono::seconds v) { return stop_after = v, *this; }
};

class DevCluster {
 public:
  explicit DevCluster(DevClusterOptions options = {});
  ~DevCluster();
  DevCluster(const DevCluster&) = delete;
  DevCluster& operator=(const DevCluster&) = delete;

  // Returns once the cluster prints its address, or with the reason it did not.
  errors::Status Start();
  // SIGTERM, then SIGKILL after a grace time; fails unless the server stopped cleanly.
  errors::Status Stop();
  bool running() const { return pid_ > 0; }

  const std::string& address() const { return address_; }  // "https://127.0.0.1:PORT"
  int port() const { return port_; }
  const std::string& dir() const { return dir_.path(); }
  std::string kubeconfig_path() const { return dir_.Join("kubeconfig"); }
  std::string orx_config_path() const { return dir_.Join("orx-config.yaml"); }
  std::string ca_cert_path() const { return dir_.Join("ca.pem"); }
  std::string cache_dir() const { return dir_.Join("kube-cache"); }
  std::string home_dir() const { return dir_.Join("home"); }
  std::string token() const;

  // KUBECONFIG, ORX_CONFIG, KUBECACHEDIR and HOME for a client of this cluster; variables that
  // would point a client elsewhere (proxies, log levels) are removed.
  EnvChanges ClientEnv() const;
  // "CONNECTION METHOD TARGET" per request so far.
  std::vector<std::string> RequestLog() const;
  // "CONNECTION" per TLS connection accepted so far; CONNECTION is the client's port, as in the
  // request log.
  std::vector<std::string> ConnectionLog() const;
  // The server's standard error so far.
  std::string ServerLog() const;

 private:
  DevClusterOptions options_;
  TempDir dir_;
  pid_t pid_ = -1;
  int stdout_fd_ = -1;
  std::string address_;
  int port_ = 0;
};

}  // namespace orx::testsupport
